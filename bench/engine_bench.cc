// Nanoseconds per line piece of the expansion engine: a line without '%', with one macro, and a
// dense line. Run: build/tolvek_bench
#include <benchmark/benchmark.h>

#include <string>

#include "expand/engine.h"
#include "fakes.h"
#include "host_fixture.h"

namespace tolvek {
namespace {

// Parsed once, on the first call, which comes before any timed loop, so all three benchmarks share
// one host and none of them times the parsing.
const HostData& host() {
  static const HostData h = host_from(R"(
[config]
systemname = The Harbour Light BBS
[user 7]
name = JOHN MCDONALD
sl = 60
uk = 20480
dk = 7168
[chain]
usernum = 7
curspeed = 38400
)");
  return h;
}

void expand_line(benchmark::State& state, const std::string& text) {
  FakeClock clock;
  FakeDisks disks;
  Expander engine(ValueContext{host(), clock, disks});
  std::string line;
  for (auto _ : state) {
    // expand() rewrites the line in place, so each pass needs a fresh copy; the time of that copy
    // is part of every figure.
    line = text;
    // NoPercent never gets past this test: its figure is the copy and the search alone, a floor
    // for the other two.
    if (line.find('%') != std::string::npos) engine.expand(line);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void NoPercent(benchmark::State& s) {
  expand_line(s, "An ordinary line of a welcome screen, with no macro in it at all.\n");
}
void OneMacro(benchmark::State& s) {
  expand_line(s, "Welcome back to the board, %PNAME%, and enjoy your stay here!\n");
}
void Dense(benchmark::State& s) {
  expand_line(s, "%Name% on %SYSTEMNAME% at %curspeed% with SL %sl% ratio %RATIO%\n");
}

BENCHMARK(NoPercent);
BENCHMARK(OneMacro);
BENCHMARK(Dense);

}  // namespace
}  // namespace tolvek

BENCHMARK_MAIN();
