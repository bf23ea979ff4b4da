// The engine against the plain reference expansion, on many generated lines.
#include "reference_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/find_bytes.h"
#include "base/slack.h"
#include "expand/engine.h"
#include "expand/process_file.h"
#include "fakes.h"
#include "host_fixture.h"
#include "io/dos_text.h"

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
    // Bytes that differ from a keyword's only in bit 5 (a digit's, '#', '_'), a NUL, and bytes
    // past 0x7F.
    for (const char* b : {"\x10", "\x13", "\x03", "\x7F", "\xFF", "\xC1"}) f.emplace_back(b);
    f.emplace_back(1, '\0');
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
  static const std::vector<std::string> words = {" ",   " the ", ", ", " caller ", ": ", "100% ",
                                                 " NA", "SL",    "(",  ")",        "%",  "#"};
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

// The engine and the reference over one board, each with a clock and disks of its own.
struct EngineAndReference {
  explicit EngineAndReference(const char* board) : host(host_from(board)) {
    disks1.bytes = disks2.bytes = {0, 512, 3221225472u, 7, 4294967295u};
  }
  HostData host;
  FakeClock clock1, clock2;
  FakeDisks disks1, disks2;
  Expander engine{ValueContext{host, clock1, disks1}};
  ValueContext reference{host, clock2, disks2};
};

TEST(ReferenceEngine, EngineGivesTheSameBytes) {
  std::mt19937 rng(20261222);
  for (const char* board : kBoards) {
    EngineAndReference t(board);
    for (int i = 0; i < 60000; ++i) {
      const std::string line = i % 3 == 2 ? screen_line(rng) : random_line(rng);
      std::string a = line, b = line;
      t.engine.expand(a);
      reference_expand(b, t.reference);
      ASSERT_EQ(a, b) << "line: " << line;
      ASSERT_EQ(t.disks1.queries, t.disks2.queries) << "line: " << line;
      ASSERT_EQ(t.clock1.timer_reads, t.clock2.timer_reads) << "line: " << line;
    }
  }
}

// Every keyword, in either case, and its near misses: a NUL after it, a byte that differs from
// one of its bytes in bit 5 only, one byte short or long; at the end of a line and with more
// text after it.
TEST(ReferenceEngine, EveryKeywordAndItsNearMisses) {
  EngineAndReference t(kBoards[0]);
  for (const Macro& m : kMacros) {
    const std::string k(m.keyword());
    std::vector<std::string> spellings = {k, k + '\0', k + "X", k.substr(0, k.size() - 1)};
    for (std::size_t i = 0; i < k.size(); ++i) {
      spellings.push_back(k);
      spellings.back()[i] = static_cast<char>(k[i] ^ 0x20);
    }
    for (const std::string& spelling : spellings) {
      for (const char* after : {"", " and then some more text"}) {
        std::string a = "%" + spelling + "%" + after, b = a;
        t.engine.expand(a);
        reference_expand(b, t.reference);
        ASSERT_EQ(a, b) << "keyword: " << spelling;
      }
    }
  }
}

// Lines of prose with whole macros between the words, the common screen line; now and then a
// stray '%' or a word that runs into a macro.
std::string prose_line(std::mt19937& rng) {
  static const std::vector<std::string> words = {"welcome", "to", "the", "board", "caller",
                                                 "100%",    "of", "(",   ")",     "files:"};
  std::string line;
  for (int n = static_cast<int>(rng() % 12) + 1; n > 0; --n) {
    if (rng() % 3 == 0) {
      std::string name(kMacros[rng() % kMacroCount].name);
      if (rng() % 2 == 0) std::transform(name.begin(), name.end(), name.begin(), lower);
      line += name;
    } else {
      line += words[rng() % words.size()];
    }
    line += rng() % 20 == 0 ? "" : " ";
  }
  return line.substr(0, 159);
}

// A template of such lines, ended every way a file may end them (LF, CR LF, stray CRs, none),
// with lines around the piece length and of several pieces, and now and then a Ctrl-Z.
std::string random_template(std::mt19937& rng) {
  static const char* const endings[] = {"\n", "\r\n", "\r\n", "\r\r\n", "\r", "", "\n\r"};
  std::string t;
  for (int n = static_cast<int>(rng() % 40); n > 0; --n) {
    const auto kind = rng() % 4;
    std::string line = kind < 2 ? prose_line(rng) : kind == 2 ? screen_line(rng) : random_line(rng);
    if (rng() % 8 == 0) line.resize(157 + rng() % 4, rng() % 2 ? 'x' : '%');
    // Lines of several pieces, macros on both sides of a piece's end.
    for (int more = static_cast<int>(rng() % 16); more > 12; --more) line += random_line(rng);
    t += line;
    t += endings[rng() % std::size(endings)];
  }
  if (rng() % 50 == 0) t.insert(rng() % (t.size() + 1), "\x1A");
  return t;
}

// Whole templates, which take the way from the read buffer to the write buffer where they can:
// the same bytes as piece by piece, whatever the reads hand out at a time.
TEST(ReferenceEngine, WholeTemplatesGiveTheSameBytes) {
  std::mt19937 rng(20261223);
  for (const char* board : kBoards) {
    EngineAndReference t(board);
    MemoryFileSystem fs;
    for (int i = 0; i < 3000; ++i) {
      const std::string tmpl = random_template(rng);
      fs.files["IN"] = tmpl;
      fs.read_chunk = 1 + rng() % 300;
      ASSERT_FALSE(process_file("IN", "OUT", t.engine, fs));
      ASSERT_EQ(fs.files["OUT"], reference_output(tmpl, t.reference)) << "template: " << tmpl;
      ASSERT_EQ(t.disks1.queries, t.disks2.queries) << "template: " << tmpl;
      ASSERT_EQ(t.clock1.timer_reads, t.clock2.timer_reads) << "template: " << tmpl;
    }
    // Both ways are taken, and within the pieces both the one pass and the full rules.
    const Expander::Counts& c = t.engine.counts();
    EXPECT_GT(c.whole_lines, 3000u);
    EXPECT_GT(c.one_pass_pieces, 3000u);
    EXPECT_GT(c.full_rule_pieces, 3000u);
  }
}

// Whole lines expanded through a writer of `buffer` bytes; `taken`: the bytes of them taken.
std::string through_small_buffer(Expander& engine, const std::string& lines, std::size_t buffer,
                                 std::size_t& taken) {
  const PaddedString padded(lines);
  std::string written;
  MarkingSink sink(written, ToldValues::none);
  DosTextWriter out(sink, buffer);
  taken = engine.expand_lines(padded.text(), out);
  EXPECT_TRUE(out.flush());
  return written;
}

// Lines taken whole, by either width of block scan, through a write buffer so small that lines
// meet its end: each comes out as the reference gives it, the clock and the disks read as often.
TEST(ReferenceEngine, WholeLinesBothWaysThroughASmallBuffer) {
  std::mt19937 rng(20261226);
  const bool wide = wide_scans();
  for (const bool w : {wide, false}) {
    wide_scans() = w;
    EngineAndReference t(kBoards[0]);
    std::uint64_t taken_lines = 0;
    for (int i = 0; i < 1500; ++i) {
      // Lines of macros between words, some longer than a piece, now and then a screen's line
      // that may go to the other ways.
      std::string lines;
      for (int n = static_cast<int>(rng() % 12) + 1; n > 0; --n) {
        std::string line;
        for (int m = static_cast<int>(rng() % 16) + 1; m > 0; --m)
          line += std::string(kMacros[rng() % kFirstDiskMacro].name) + (rng() % 2 ? " the " : ", ");
        lines += (rng() % 8 == 0 ? screen_line(rng) : line) + (rng() % 4 != 0 ? "\r\n" : "\n");
      }
      std::size_t taken = 0;
      const std::string written = through_small_buffer(t.engine, lines, 64 + rng() % 256, taken);
      ASSERT_EQ(written, reference_output(lines.substr(0, taken), t.reference))
          << "lines: " << lines << " wide: " << w;
      ASSERT_EQ(t.disks1.queries, t.disks2.queries) << "lines: " << lines;
      ASSERT_EQ(t.clock1.timer_reads, t.clock2.timer_reads) << "lines: " << lines;
      taken_lines = t.engine.counts().whole_lines;
    }
    EXPECT_GT(taken_lines, 1000u);
  }
  wide_scans() = wide;
}

// Lines whose last has no line feed are left to the other ways, whichever way is on.
TEST(ReferenceEngine, WholeLinesNeedTheirLineFeed) {
  EngineAndReference t(kBoards[0]);
  for (const bool formatted : {false, true}) {
    t.engine.set_formatted(formatted);
    std::size_t taken = 1;
    EXPECT_EQ(through_small_buffer(t.engine, "%SL% the\r\n%SL% and no line feed", 256, taken), "");
    EXPECT_EQ(taken, 0u);
  }
}

// The same for formatted lines, with formats: as line by line gives them.
TEST(ReferenceEngine, FormattedWholeLinesBothWaysThroughASmallBuffer) {
  std::mt19937 rng(20261227);
  static const char* const formats[] = {"", ":<20", ":>3", ":*^16", ":x", ":", ":0>9"};
  const bool wide = wide_scans();
  for (const bool w : {wide, false}) {
    wide_scans() = w;
    EngineAndReference t(kBoards[0]);
    t.engine.set_formatted(true);
    Expander by_line{t.reference};
    by_line.set_formatted(true);
    for (int i = 0; i < 1500; ++i) {
      std::string lines, want;
      for (int n = static_cast<int>(rng() % 12) + 1; n > 0; --n) {
        std::string line;
        for (int m = static_cast<int>(rng() % 16) + 1; m > 0; --m) {
          const std::string_view name = kMacros[rng() % kMacroCount].name;
          line += std::string(name.substr(0, name.size() - 1)) +
                  formats[rng() % std::size(formats)] + "%" + (rng() % 2 ? " the " : ", ");
        }
        if (rng() % 8 == 0) line = screen_line(rng);
        std::string expanded = line;
        by_line.expand(expanded);
        lines += line + (rng() % 4 != 0 ? "\r\n" : "\n");
        want += expanded + "\r\n";
      }
      std::size_t taken = 0;
      const std::string written = through_small_buffer(t.engine, lines, 64 + rng() % 256, taken);
      ASSERT_EQ(taken, lines.size()) << "lines: " << lines;
      ASSERT_EQ(written, want) << "lines: " << lines << " wide: " << w;
    }
  }
  wide_scans() = wide;
}

// Formatted templates taken whole from the read buffer: the same bytes as line by line, with
// formats, colons and '%' at the ends of lines among the ways a file ends them.
TEST(ReferenceEngine, FormattedWholeTemplatesGiveTheSameBytes) {
  std::mt19937 rng(20261225);
  static const char* const tokens[] = {"%SL:>4%",         "%NAME:*^20%",
                                       "%TIME:hh:mm|>9%", "%RATIO:.1%",
                                       "%DATE%",          "%SL:x%",
                                       "%NOTE%",          "% %",
                                       "%NAME:",          "%C_FREE_MBD:08.3%",
                                       "%name:<20%",      "%Sl:>3%",
                                       "%CITY:^16%",      "%SYSTEMNAME:x^255%",
                                       "%NaMe%",          "%LOGONS:*>5%"};
  // A token now and then of a format never seen before, so many that the laid texts a run
  // keeps fill their room and are learned again.
  const auto new_format = [&rng] {
    return "%NAME:" + std::string(1, static_cast<char>('a' + rng() % 26)) + "^" +
           std::to_string(1 + rng() % 255) + "%";
  };
  const bool wide = wide_scans();
  for (const char* board : kBoards) {
    wide_scans() = board == kBoards[0] ? wide : false;  // the narrow way too
    EngineAndReference t(board);
    t.engine.set_formatted(true);
    Expander by_line{t.reference};
    by_line.set_formatted(true);
    MemoryFileSystem fs;
    for (int i = 0; i < 2000; ++i) {
      std::string tmpl = random_template(rng);
      for (int n = static_cast<int>(rng() % 12); n > 0; --n) {
        tmpl.insert(rng() % (tmpl.size() + 1),
                    rng() % 4 == 0 ? new_format() : tokens[rng() % std::size(tokens)]);
      }
      fs.files["IN"] = tmpl;
      fs.read_chunk = 1 + rng() % 300;
      ASSERT_FALSE(process_file("IN", "OUT", t.engine, fs));
      auto in = memory_file(tmpl);
      DosTextReader reader(*in);
      std::string want;
      for (std::string_view piece; !(piece = reader.next(kFormattedLineLimit)).empty();) {
        std::string line(piece);
        by_line.expand(line);
        for (char c : line) want += c == '\n' ? "\r\n" : std::string(1, c);
      }
      ASSERT_EQ(fs.files["OUT"], want) << "template: " << tmpl;
      ASSERT_EQ(t.disks1.queries, t.disks2.queries) << "template: " << tmpl;
      ASSERT_EQ(t.clock1.timer_reads, t.clock2.timer_reads) << "template: " << tmpl;
    }
    EXPECT_GT(t.engine.counts().whole_lines, 10000u);
  }
  wide_scans() = wide;
}

}  // namespace
}  // namespace tolvek
