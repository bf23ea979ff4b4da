// The engine against the plain reference expansion, on many generated lines.
#include "reference_engine.h"

#include <gtest/gtest.h>

#include <random>

#include "expand/engine.h"
#include "fakes.h"
#include "host_fixture.h"

namespace tolvek {
namespace {

// Hosts whose texts carry macros and stray percent signs, so inserted values are searched too.
const char* const kBoards[] = {
    R"(
[config]
systemname = %DATE1%x%
sysopname = %TIME%
gfilesdir = %%
req_ratio = 0.0625
[status]
date1 = %NA
net_bias = 0.3125
amsganon = 1
[user 3]
name = mcdonald %sl
note = %SL%%NAME%%c_free_b%
city = %NA
sl = 7
uk = 2
dk = 3
[chain]
usernum = 3
curspeed = C_FREE_%
)",
    R"(
[user 0]
name = X
[chain]
usernum = 0
)",
    // Caller texts that hold macros, pieces of them and stray percent signs.
    R"(
[config]
newuserpw = SECRET
[user 5]
name = %NUP%
realname = JO %NUP
zipcode = %
city = %%NUP%
street = C_FREE_
state = NA
phone = %SL
note = %SL%%NAME%
sl = 9
[chain]
usernum = 5
)",
};

std::string random_line(std::mt19937& rng) {
  static const std::vector<std::string> fragments = [] {
    std::vector<std::string> f = {"%",       "%%",      " ",  "x", "NA", "%NA", "C_FREE_",
                                  "D_FREE_", "c_free_", "\n", "#", "_",  "SL",  "%S"};
    for (const Macro& m : kMacros) {
      f.emplace_back(m.name);
      f.emplace_back(m.name.substr(0, m.name.size() - 1));
      f.emplace_back(m.name.substr(0, 3));
    }
    return f;
  }();
  std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
  std::uniform_int_distribution<int> count(1, 24);
  std::string line;
  for (int n = count(rng); n > 0; --n) {
    std::string f = fragments[pick(rng)];
    for (char& c : f) {
      if (rng() % 3 == 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    line += f;
  }
  return line.substr(0, 159);
}

// Lines as screens have them: words and blanks between whole macros, now and then two macros
// side by side, a macro twice, a stray '%' or a word that could begin a keyword; most of them
// take the engine's one-pass way, the rest its full rules.
std::string screen_line(std::mt19937& rng) {
  static const std::vector<std::string> words = {" ", " the ", ", ", " caller ", ": ",
                                                 "100% ", " NA", "SL", "(", ")", "%", "#"};
  std::string line;
  for (int n = static_cast<int>(rng() % 8) + 1; n > 0; --n) {
    const Macro& m = kMacros[rng() % kMacroCount];
    std::string name(m.name);
    for (char& c : name) {
      if (rng() % 4 == 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    line += name;
    if (rng() % 6 != 0) line += words[rng() % (rng() % 5 == 0 ? words.size() : 4)];
  }
  return line.substr(0, 159);
}

TEST(ReferenceEngine, EngineGivesTheSameBytes) {
  std::mt19937 rng(20261222);
  for (const char* board : kBoards) {
    const HostData host = host_from(board);
    FakeClock clock1, clock2;
    FakeDisks disks1, disks2;
    disks1.bytes = disks2.bytes = {0, 512, 3221225472u, 7, 4294967295u};
    Expander engine(ValueContext{host, clock1, disks1});
    const ValueContext reference{host, clock2, disks2};
    for (int i = 0; i < 60000; ++i) {
      const std::string line = i % 3 == 2 ? screen_line(rng) : random_line(rng);
      std::string a = line, b = line;
      engine.expand(a);
      reference_expand(b, reference);
      ASSERT_EQ(a, b) << "line: " << line;
      ASSERT_EQ(disks1.queries, disks2.queries) << "line: " << line;
      ASSERT_EQ(clock1.timer_reads, clock2.timer_reads) << "line: " << line;
    }
  }
}

}  // namespace
}  // namespace tolvek
