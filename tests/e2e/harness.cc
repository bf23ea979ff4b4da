/*
 * Starts programs in a board directory with their standard output and error on pipes, and turns
 * what they print and how they end into a Result. Each launch goes through start_as(), which forks
 * and hands the child and the read ends to a Running; the run functions wait on it at once, while
 * start_tolvek() leaves it to the test to signal or wait for. Runs without privileges first open
 * the board to other users, then give up root in the child. Board descriptions are parsed and
 * written here too, and a failure there throws.
 */
#include "e2e/harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "driver/run.h"
#include "tools/board_files.h"
#include "tools/board_text.h"
#include "tools/whole_file.h"

extern char** environ;

namespace tolvek::e2e {

namespace {
// Reads both pipes as they fill. Reading one to its end first could hang: the child would block on
// the other once that pipe was full. Both descriptors are closed on the way.
void drain(int out_fd, int err_fd, Result& r) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe with nothing left may report POLLHUP alone; it must still be read, to get
      // the 0 that ends it below. A slot set to -1 is passed over by poll.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}
}  // namespace

namespace {
// Starts `program` in `dir` with its standard output and error on pipes; `child_setup` runs in
// the child before it execs.
Running start_as(const std::string& program, const std::filesystem::path& dir,
                 const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, const std::string& argv0,
                 bool unprivileged, const std::function<void()>& child_setup = {}) {
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    const std::string_view kv = *e;
    // Settings in the tester's own shell would change the results; a test that wants these
    // variables passes them in `env`, added after this loop.
    if (kv.starts_with("WWIV_INSTANCE=") || kv.starts_with("TOLVEK_DRIVE_")) continue;
    envs.emplace_back(kv);
  }
  for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
  std::vector<char*> envp, argv;
  // The pointers are taken only once `envs` is full, as a later push_back could move the strings
  // they point into.
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> all = {argv0.empty() ? program : argv0};
  all.insert(all.end(), args.begin(), args.end());
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // Only as standard output and error: a daemon the program starts (a tmux server) then
    // keeps no end of the pipes open after it.
    for (const int fd : {out[0], err[0], out[1], err[1]}) close(fd);
    // The groups and the gid go first, because after setuid the process no longer has the right to
    // change them. Without root nothing is switched and the child runs as the tests' own account.
    if (unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(126);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (child_setup) child_setup();
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end, the pipe would never come to its end and drain() would wait
  // forever.
  close(out[1]);
  close(err[1]);
  return Running(pid, out[0], err[0]);
}

Result run_as(const std::string& program, const std::filesystem::path& dir,
              const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              const std::string& argv0, bool unprivileged) {
  return start_as(program, dir, args, env, argv0, unprivileged).wait();
}
}  // namespace

Running::~Running() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    wait();
  }
}

// Drains before waitpid, since a child blocked on a full pipe would never exit. Call it once: it
// leaves pid_ at -1, which tells the destructor there is nothing to kill. A child ended by a
// signal gives 128 plus its number, so SIGKILL (9) gives 137.
Result Running::wait() {
  Result r;
  drain(out_, err_, r);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

void Running::signal(int sig) const {
  kill(pid_, sig);
}

Running start_tolvek(const std::filesystem::path& dir, const std::vector<std::string>& args,
                     const std::function<void()>& child_setup, bool unprivileged) {
  if (unprivileged) open_to_unprivileged(dir);
  return start_as(kTolvekProgram, dir, args, {}, {}, unprivileged, child_setup);
}

Result run(const std::string& program, const std::filesystem::path& dir,
           const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
           const std::string& argv0) {
  return run_as(program, dir, args, env, argv0, false);
}

Result run_tolvek_unprivileged(const std::filesystem::path& dir,
                               const std::vector<std::string>& args,
                               const std::function<void()>& child_setup) {
  open_to_unprivileged(dir);
  return start_as(kTolvekProgram, dir, args, {}, {}, true, child_setup).wait();
}

void open_to_unprivileged(const std::filesystem::path& dir) {
  using std::filesystem::perms;
  // The user must reach the directory and read what the board holds.
  std::filesystem::permissions(dir, perms::owner_all | perms::others_read | perms::others_exec);
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // Files closed to their owner stay closed, and subdirectories are left alone, so a test can
    // set such modes before the run.
    if (e.is_regular_file() && (e.status().permissions() & perms::owner_read) != perms::none) {
      std::filesystem::permissions(e.path(), perms::others_read,
                                   std::filesystem::perm_options::add);
    }
  }
}

// Tries it in a forked child, because root once given up can't be taken back. The parent of `dir`
// is checked, not `dir` itself, which open_to_unprivileged() opens later.
std::string unprivileged_cannot_reach(const std::filesystem::path& dir) {
  if (geteuid() != 0) return {};  // the tests' own account runs it
  const std::string program = kTolvekProgram;
  const std::string parent = dir.parent_path().string();
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    _exit(access(program.c_str(), X_OK) != 0 ? 1 : access(parent.c_str(), X_OK) != 0 ? 2 : 0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return "cannot fork";
  switch (WEXITSTATUS(status)) {
    case 0:
      return {};
    case 1:
      return "the account nobody cannot run " + program + ": a directory on its way is closed";
    case 2:
      return "the account nobody cannot reach " + parent + ": a directory on its way is closed";
    default:
      return "the account nobody cannot be taken on";
  }
}

Result run_tolvek(const std::filesystem::path& dir, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env) {
  return run(kTolvekProgram, dir, args, env);
}

std::string numbered_lines(int count) {
  std::string t;
  for (int i = 0; i < count; ++i) t += "line " + std::to_string(i) + " for %NAME% at SL %SL%\n";
  return t;
}

std::vector<std::string> strays(const std::filesystem::path& dir,
                                const std::vector<std::string>& expected) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) found.push_back(name);
  }
  return found;
}

Board board_of(std::string_view description) {
  Board board;
  if (Failure f = parse_board(description, "board", board)) throw std::runtime_error(f.message);
  return board;
}

void write_board(const std::filesystem::path& dir, const Board& board) {
  if (Failure f = tolvek::write_board(board, dir)) throw std::runtime_error(f.message);
}

void write_board(const std::filesystem::path& dir, std::string_view description) {
  write_board(dir, board_of(description));
}

// The peak of the largest single child, not a sum, so it can only rise during the test program;
// Linux gives it in KiB.
long children_peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

std::string banner() {
  return std::string(kBanner);
}

}  // namespace tolvek::e2e
