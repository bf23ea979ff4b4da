// Runs the built programs in a temporary board directory and captures what they print.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "tools/board_text.h"

namespace tolvek::e2e {

// The tests also run against the Windows programs, under Wine.
#if defined(TOLVEK_UNDER_WINE)
inline constexpr bool kUnderWine = true;
#else
inline constexpr bool kUnderWine = false;
#endif

// A build with AddressSanitizer: its handlers of the fault signals stand before the run's, and
// the memory a run takes is mostly its.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// How tolvek-mkboard ends the lines of its messages: the platform's text convention.
inline constexpr const char* kMessageLineEnd = kUnderWine ? "\r\n" : "\n";

struct Result {
  int exit_code = -1;
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
};

// A program started and not yet waited for; killed when dropped unwaited.
class Running {
 public:
  Running(int pid, int out, int err) : pid_(pid), out_(out), err_(err) {}
  ~Running();
  Running(Running&& o) noexcept : pid_(o.pid_), out_(o.out_), err_(o.err_) { o.pid_ = -1; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  // Collects what it printed and how it ended.
  Result wait();
  void signal(int sig) const;

 private:
  int pid_, out_, err_;
};

// Starts tolvek in `dir`, as run_tolvek() does; `child_setup` runs in the child just before.
// Unprivileged, as run_tolvek_unprivileged() runs it.
Running start_tolvek(const std::filesystem::path& dir, const std::vector<std::string>& args,
                     const std::function<void()>& child_setup = {}, bool unprivileged = false);

// The programs the tests run: the build's own, or the Windows build's under Wine. Each test
// program defines them (e2e/programs.cc).
extern const char* const kTolvekProgram;
extern const char* const kMkboardProgram;
// A screen tool beside tolvek (tolvek-preview, tolvek-lint), of the same build. (Inline: the
// harness library is built once, and kUnderWine is each test program's own.)
inline std::string tool(const char* name) {
  const std::filesystem::path tolvek = kTolvekProgram;
  if (kUnderWine) return (tolvek.parent_path() / (std::string("wine-") + name)).string();
  return (tolvek.parent_path() / name).string();
}

// Runs `program` with `args` in `dir`. The environment is this process's without WWIV_INSTANCE
// and TOLVEK_DRIVE_*, plus `env`. `argv0` replaces the program's own path in its arguments.
Result run(const std::string& program, const std::filesystem::path& dir,
           const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
           const std::string& argv0 = {});

// Runs tolvek as a user without privileges (nobody), so that file permissions hold for it even
// when the tests run as root; `dir` and what it needs are made reachable for that user.
Result run_tolvek_unprivileged(const std::filesystem::path& dir,
                               const std::vector<std::string>& args,
                               const std::function<void()>& child_setup = {});
// Makes `dir` and what the board holds reachable for the user without privileges.
void open_to_unprivileged(const std::filesystem::path& dir);
// Why the user without privileges cannot run tolvek in `dir` (a directory on the way to the
// build, or to the temporary directories, closed to others, as a build in a 0700 home is);
// empty when it can. Tests that run tolvek so skip with this reason.
std::string unprivileged_cannot_reach(const std::filesystem::path& dir);
Result run_tolvek(const std::filesystem::path& dir, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {});

// Writes the host files of a board description into dir.
void write_board(const std::filesystem::path& dir, std::string_view description);
// The board of a description, to be changed before it is written.
Board board_of(std::string_view description);
void write_board(const std::filesystem::path& dir, const Board& board);

// A board of one caller, CALLER ONE at SL 42, its files in the main directory.
inline constexpr const char* kCallerOneBoard = R"(
[user 1]
name = CALLER ONE
sl = 42
[chain]
usernum = 1
)";

// Lines with a macro each ("line N for %NAME% at SL %SL%"), so that the whole template goes
// through the engine.
std::string numbered_lines(int count);

// Names in the directory that are not among `expected`: left-over temporary files.
std::vector<std::string> strays(const std::filesystem::path& dir,
                                const std::vector<std::string>& expected);

// Waits until `pred` holds, for at most ten seconds.
template <typename Pred>
bool eventually(Pred pred) {
  for (int i = 0; i < 1000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Peak resident memory, in KiB, of the children waited for so far.
long children_peak_kib();

// The banner every run prints first.
std::string banner();

}  // namespace tolvek::e2e
