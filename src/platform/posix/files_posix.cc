// Files on a POSIX system. Names are found as DOS finds them: letter case does not matter.
//
// An output that is a regular file, or new, is written under a temporary name in the directory
// of the file it stands for and renamed over it once complete, so that another node, or the host
// showing the screen, sees the old file or the whole new one. The temporary file never outlives
// the run: it is removed on failure and when a signal ends the run. Where the directory takes
// no new file, the output is rewritten in place, its old bytes kept to be put back on failure.
//
// A board directory may be shared by several accounts: a symbolic link in a directory that is
// sticky and writable by others is followed only when it belongs to the running user or to the
// directory's owner, as the kernel's fs.protected_symlinks rule has it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/output_policy.h"
#include "platform/platform.h"
#include "platform/posix/dos_names.h"

namespace tolvek {

namespace {
// An output rewritten in place, for the signal handler: its old bytes go back if the run ends.
// The new bytes are written over the old ones from the start: `written` of them so far, of which
// only the first `size` overwrote old ones, so only those go back.
struct PendingRestore {
  int fd = -1;
  dev_t device = 0;  // the file's, so that a descriptor number used again is never written
  ino_t inode = 0;
  const char* bytes = nullptr;
  std::size_t size = 0;
  std::atomic<std::size_t> written{0};
};
static_assert(std::atomic<std::size_t>::is_always_lock_free, "read in a signal handler");

// The temporary output of the moment, or the output being rewritten in place, for the signal
// handler. They change only while the ending signals are blocked, so the handler never sees
// them half-made.
std::string pending_temp;  // a name in the directory pending_temp_dir holds
int pending_temp_dir = -1;
volatile std::sig_atomic_t has_pending_temp = 0;
PendingRestore pending_restore;
volatile std::sig_atomic_t has_pending_restore = 0;

// Puts an output's old bytes back in place: those the new ones overwrote, then its old length.
// What it writes was in the file before, so it fits in every limit the run met.
// Async-signal-safe.
bool restore(const PendingRestore& r) {
  struct stat st {};
  if (::fstat(r.fd, &st) != 0 || st.st_dev != r.device || st.st_ino != r.inode) return false;
  const std::size_t overwritten = std::min(r.written.load(std::memory_order_relaxed), r.size);
  std::size_t done = 0;
  while (done < overwritten) {
    const ssize_t w = ::pwrite(r.fd, r.bytes + done, overwritten - done, static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return ::ftruncate(r.fd, static_cast<off_t>(r.size)) == 0;
}

// The action each ending signal had before the run's own: what it goes on to once the run has
// cleaned up (the default, or a sanitizer's or fuzzer's handler that reports a crash).
struct sigaction previous_action[NSIG];

// The signals a fault of the program's own raises: returning from their handler runs the
// faulting instruction again, which then meets the previous action.
bool raised_by_a_fault(int sig, const siginfo_t* info) {
  const bool synchronous =
      sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP;
  return synchronous && info != nullptr && info->si_code > 0;
}

extern "C" void end_of_run(int sig, siginfo_t* info, void*) {
  if (has_pending_temp) ::unlinkat(pending_temp_dir, pending_temp.c_str(), 0);
  if (has_pending_restore) restore(pending_restore);
  // The signal goes on to the action it had before, as if the run had never caught it: a fault
  // meets it again when the handler returns; any other signal is raised again, to be delivered
  // (it is blocked while the handler runs) once the handler returns.
  sigaction(sig, &previous_action[sig], nullptr);
  if (!raised_by_a_fault(sig, info)) std::raise(sig);
}

// Every signal whose default action ends the process and that can be caught, the ones faults
// raise and SIGXCPU (a CPU-time limit) included; but SIGPIPE (a reader that went away is a
// failed write) and SIGXFSZ (a file-size limit is a failed write: EFBIG), which are ignored.
const sigset_t& ending_signals() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                    SIGIO, SIGSYS, SIGXCPU, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP})
      sigaddset(&s, sig);
#if defined(SIGPWR)
    sigaddset(&s, SIGPWR);
#endif
#if defined(SIGSTKFLT)
    sigaddset(&s, SIGSTKFLT);
#endif
#if defined(SIGRTMIN)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&s, sig);
#endif
    return s;
  }();
  return set;
}

}  // namespace

void install_ending_signal_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // A stack of its own, so that a fault of a stack run out still cleans up.
  static char alternate[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof alternate;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = end_of_run;
  // Every ending signal waits while the handler runs: one clean-up at a time.
  action.sa_mask = ending_signals();
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  const sigset_t& ending = ending_signals();
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&ending, sig) != 1) continue;
    // One call a signal; a signal the host ignores (nohup) is given back its SIG_IGN at once.
    if (sigaction(sig, &action, &previous_action[sig]) == 0 &&
        !(previous_action[sig].sa_flags & SA_SIGINFO) && previous_action[sig].sa_handler == SIG_IGN)
      sigaction(sig, &previous_action[sig], nullptr);
  }
}

namespace {

// Holds off the ending signals while the pending state and the file system disagree.
class SignalsHeld {
 public:
  SignalsHeld() { sigprocmask(SIG_BLOCK, &ending_signals(), &before_); }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

using output_policy::TemplateIdentity;

// The descriptor that a name of the system's stands for: /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N (and /proc/PID/fd/N of this process); -1 for any other name.
int descriptor_named(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  std::string_view rest = path;
  if (!rest.starts_with("/dev/fd/") && !rest.starts_with("/proc/")) return -1;
  static const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
  for (std::string_view prefix :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"), std::string_view(own)}) {
    if (!rest.starts_with(prefix)) continue;
    rest.remove_prefix(prefix.size());
    if (rest.empty() || rest.size() > 9) return -1;
    int fd = 0;
    for (const char c : rest) {
      if (c < '0' || c > '9') return -1;
      fd = fd * 10 + (c - '0');
    }
    return fd;
  }
  return -1;
}

// A directory held open: what the walk below decides about its entries stays true of the
// directory the run then opens, makes or renames in, whatever is renamed on the way meanwhile.
class HeldDirectory {
 public:
  HeldDirectory() = default;
  explicit HeldDirectory(int fd) : fd_(fd) {
    if (fd_ >= 0 && fstat(fd_, &st_) != 0) reset();
  }
  // The current directory (the board's main directory), which the run never leaves (the tools
  // move to a board's directory before they open anything): taken as AT_FDCWD, with nothing to
  // open or close, and looked at once a run.
  static HeldDirectory current() {
    static struct stat cwd {};
    static const bool known = stat(".", &cwd) == 0;
    HeldDirectory d;
    if (known) {
      d.fd_ = AT_FDCWD;
      d.st_ = cwd;
    }
    return d;
  }
  ~HeldDirectory() { reset(); }
  HeldDirectory(HeldDirectory&& o) noexcept : fd_(o.fd_), st_(o.st_) { o.fd_ = -1; }
  HeldDirectory& operator=(HeldDirectory&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      st_ = o.st_;
      o.fd_ = -1;
    }
    return *this;
  }
  int fd() const { return fd_; }
  bool held() const { return fd_ >= 0 || fd_ == AT_FDCWD; }
  const struct stat& st() const { return st_; }
  bool shared() const { return is_shared_directory(st_); }
  // Whether an entry of this directory (as fstatat found it) may be taken: anywhere but in a
  // shared directory, where only the running user's and the directory owner's are, and no file
  // of several links (a hard link says nothing of who made it).
  bool trusts(const struct stat& entry) const {
    return !shared() ||
           (is_trusted_in(st_, entry.st_uid) && (S_ISDIR(entry.st_mode) || entry.st_nlink <= 1));
  }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;  // (AT_FDCWD is not this run's to close)
  }
  int fd_ = -1;
  struct stat st_ {};
};

// Where a name leads: the directory that holds its last component, held open, and that
// component (which need not exist); or one of the run's descriptors; or refused, for a link or
// an entry that may not be taken, or a directory on the way that is not there.
struct Resolved {
  bool refused = false;
  int descriptor = -1;
  HeldDirectory dir;
  std::string leaf;
  bool leaf_found = false;  // and what fstatat found there, a link not followed
  struct stat leaf_st {};
  std::string path;  // as walked: the entries taken, as the directories spell them
};

// A symbolic link that may be followed: anywhere but in a shared directory, where only a link of
// the running user's or of the directory's owner's is; and never a link within a process's
// directory of /proc (/proc/PID/fd/N, cwd, root), which names a file of that process, perhaps
// one deleted (one of this run's own descriptors is taken as the descriptor before).
bool may_follow(const struct stat& link, const HeldDirectory& dir, const std::string& dir_path) {
  if (dir_path.starts_with("/proc/")) return false;
  return dir.trusts(link);
}

// The entry of the held directory that a component of a name given by the board stands for, as
// DOS finds names: the exact one where it stands, or else the first in byte order whose name
// equals it without regard to case. In a shared directory only an entry the directory trusts is
// taken, the exact one first, and the others are looked at even when the exact one stands there:
// `planted` tells that it does, but may not be taken. Empty when none is there.
std::string dos_entry(const HeldDirectory& dir, const std::string& part, struct stat& st,
                      bool& planted) {
  planted = false;
  const bool exact = fstatat(dir.fd(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exact && !dir.shared()) return part;
  if (exact && dir.trusts(st)) return part;
  planted = exact;
  for (const std::string& entry : entries_matching(dir.fd(), part)) {
    if (entry == part) continue;
    if (fstatat(dir.fd(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && dir.trusts(st))
      return entry;
  }
  return {};
}

// Walks a name component by component through directories held open (openat with O_NOFOLLOW),
// deciding about each link and each entry where it stands, and never walking a path string a
// second time. A directory on the way is opened only as the entry that was looked at (the same
// device and inode), so that a name swapped meanwhile is refused, not followed.
Resolved resolve(const std::string& name, bool for_output) {
  Resolved r;
  // The components still to walk, the last first (each with whether it comes from the name as
  // the board gave it, and is found as DOS finds names, or from a link, and is taken as it
  // reads); the path walked so far.
  struct Part {
    std::string name;
    bool as_dos;
  };
  std::vector<Part> todo;
  todo.reserve(8);
  const auto push = [&todo](std::string_view path, bool as_dos) {
    // From the end, so that the first component is pushed last.
    for (std::size_t end = path.size(); end != 0;) {
      const std::size_t slash = path.rfind('/', end - 1);
      const std::size_t at = slash == std::string_view::npos ? 0 : slash + 1;
      if (end > at) todo.push_back({std::string(path.substr(at, end - at)), as_dos});
      end = at == 0 ? 0 : at - 1;
    }
  };
  const auto start = [&r](bool absolute) {
    r.dir = absolute ? HeldDirectory(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC))
                     : HeldDirectory::current();
    r.path = absolute ? "/" : "";
    return r.dir.held();
  };
  const auto descend = [&r](const std::string& entry) {
    if (!r.path.empty() && r.path.back() != '/') r.path += '/';
    r.path += entry;
  };
  const auto refuse = [&r] {
    r.refused = true;
    r.dir = HeldDirectory();
    return std::move(r);
  };
  push(name, true);
  const auto whole = [&] {
    std::string s = r.path;
    for (auto it = todo.rbegin(); it != todo.rend(); ++it)
      s += (s.empty() || s.back() == '/' ? "" : "/") + it->name;
    return s;
  };
  // The name of one of the run's descriptors, as a link leads to it (/dev/stdout, /dev/fd/N and
  // /proc/self are links): an absolute path, looked at after each link, since a component that
  // is no link leaves the whole path as it reads.
  const auto names_descriptor = [&] {
    if (!r.path.starts_with('/')) return false;
    r.descriptor = descriptor_named(whole());
    return r.descriptor >= 0;
  };
  if (!start(name.starts_with('/'))) return refuse();
  for (int hops = 0; !todo.empty();) {
    const Part given = todo.back();
    todo.pop_back();
    if (given.name == ".") continue;
    // A directory on the way, as it stands: opened at once (never through a link), and taken
    // when the directory that holds it trusts it; anything else is looked at below.
    if (!todo.empty()) {
      HeldDirectory sub(
          openat(r.dir.fd(), given.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.held() && (given.name == ".." || r.dir.trusts(sub.st()))) {
        r.dir = std::move(sub);
        descend(given.name);
        continue;
      }
    }
    struct stat st {};
    std::string part = given.name;
    bool found = false;
    if (given.as_dos && part != "..") {
      bool planted = false;
      if (std::string entry = dos_entry(r.dir, given.name, st, planted); !entry.empty()) {
        part = std::move(entry);
        found = true;
      } else if (planted) {
        return refuse();  // the exact name stands there, another account's
      }
    } else {
      found = fstatat(r.dir.fd(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (found && S_ISLNK(st.st_mode)) {
      if (!may_follow(st, r.dir, r.path) || ++hops > 40) return refuse();
      std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
      const ssize_t n = readlinkat(r.dir.fd(), part.c_str(), link.data(), link.size());
      if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return refuse();
      link.resize(static_cast<std::size_t>(n));
      push(link, false);
      if (link.front() == '/') r.path = "/";
      if (names_descriptor()) {
        r.dir = HeldDirectory();
        return r;
      }
      if (link.front() == '/' && !start(true)) return refuse();
      continue;
    }
    if (found && part != ".." && !r.dir.trusts(st)) return refuse();
    if (todo.empty()) {  // the last component: held as the leaf of its directory
      if (!found && !for_output) return refuse();
      r.leaf = part;
      r.leaf_found = found;
      r.leaf_st = st;
      descend(part);
      return r;
    }
    if (!found) return refuse();
    HeldDirectory sub(
        openat(r.dir.fd(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sub.held() || sub.st().st_dev != st.st_dev || sub.st().st_ino != st.st_ino)
      return refuse();
    r.dir = std::move(sub);
    descend(part);
  }
  // A name of directories only ("/", "dir/."): no leaf to open.
  return refuse();
}

class PosixReadFile final : public ReadFile {
 public:
  PosixReadFile(int fd, const struct stat& st)
      : fd_(fd), size_(static_cast<std::uint64_t>(st.st_size)), identity_(identity_of(st)) {}
  ~PosixReadFile() override { ::close(fd_); }

  std::optional<std::size_t> read(char* buf, std::size_t n) override {
    for (;;) {
      const ssize_t r = ::read(fd_, buf, n);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return std::nullopt;
      return static_cast<std::size_t>(r);
    }
  }
  // The size as the file was opened: a host file is read once, as it stood then.
  std::optional<std::uint64_t> size() override { return size_; }
  bool seek(std::uint64_t offset) override {
    return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(-1);
  }
  std::optional<FileIdentity> identity() const override { return identity_; }

 private:
  int fd_;
  std::uint64_t size_;
  FileIdentity identity_;
};

// Writes `fd`: the output itself, or else the temporary file `temp` of the directory `dir`
// holds, which a successful close() renames to `leaf` there. An output
// rewritten in place holds its old bytes in `old`, put back unless the new ones were all written.
class PosixWriteFile final : public WriteFile {
 public:
  explicit PosixWriteFile(int fd) : fd_(fd) {}
  PosixWriteFile(int fd, HeldDirectory dir, std::string temp, std::string leaf)
      : fd_(fd), dir_(std::move(dir)), temp_(std::move(temp)), leaf_(std::move(leaf)) {}
  // Armed before the first byte changes: the old bytes are all still there.
  PosixWriteFile(int fd, const struct stat& st, std::vector<char> old)
      : fd_(fd), old_(std::move(old)), in_place_(true) {
    const SignalsHeld held;
    pending_restore.fd = fd_;
    pending_restore.device = st.st_dev;
    pending_restore.inode = st.st_ino;
    pending_restore.bytes = old_.data();
    pending_restore.size = old_.size();
    pending_restore.written.store(0, std::memory_order_relaxed);
    has_pending_restore = 1;
  }
  ~PosixWriteFile() override {
    if (in_place_) put_back();
    if (fd_ >= 0) ::close(fd_);
    discard();
  }

  bool write(const char* data, std::size_t n) override {
    while (n > 0) {
      // Written over the old bytes in place, the count the restore reads covers the bytes
      // before they change: a signal in between puts back more than changed, never less.
      if (in_place_) pending_restore.written.store(written_ + n, std::memory_order_relaxed);
      const ssize_t w = ::write(fd_, data, n);
      if (w > 0) written_ += static_cast<std::size_t>(w);
      if (in_place_) pending_restore.written.store(written_, std::memory_order_relaxed);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      data += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }

  bool close() override {
    const int fd = fd_;
    if (in_place_) {
      // What is left of the old bytes after the new ones goes; then the new bytes must be on
      // the disk before the old ones are let go.
      if (fd < 0 || ftruncate(fd, static_cast<off_t>(written_)) != 0 || fsync(fd) != 0)
        return false;
      const SignalsHeld held;
      has_pending_restore = 0;
      in_place_ = false;
    }
    fd_ = -1;
    bool ok = fd >= 0 && ::close(fd) == 0;
    if (temp_.empty()) return ok;
    if (ok) {
      const SignalsHeld held;
      ok = ::renameat(dir_.fd(), temp_.c_str(), dir_.fd(), leaf_.c_str()) == 0;
      if (ok) {
        has_pending_temp = 0;
        temp_.clear();
        note_written(dir_.fd(), dir_.st(), leaf_);
      }
    }
    discard();
    return ok;
  }

 private:
  void put_back() {
    const SignalsHeld held;
    restore(pending_restore);
    has_pending_restore = 0;
    in_place_ = false;
  }
  void discard() {
    if (temp_.empty()) return;
    const SignalsHeld held;
    ::unlinkat(dir_.fd(), temp_.c_str(), 0);
    has_pending_temp = 0;
    temp_.clear();
  }

  int fd_;
  HeldDirectory dir_;
  std::string temp_;  // a name in the held directory
  std::string leaf_;
  std::vector<char> old_;
  bool in_place_ = false;
  std::size_t written_ = 0;
};

// A number nobody can guess, from the system's random source.
std::optional<std::uint64_t> random_number() {
  std::uint64_t n = 0;
  if (getentropy(&n, sizeof n) != 0) return std::nullopt;
  return n;
}

// Makes a new temporary file beside `leaf` in the held directory and makes it the pending one;
// -1 (with errno) when it cannot be made. A name someone else made is passed over for another;
// for an output whose name is too long to take the temporary tail, the tail alone is the name.
int make_temp_beside(const HeldDirectory& dir, const std::string& leaf, std::string& temp) {
  bool short_name = false;
  for (int attempt = 0; attempt < output_policy::kNameAttempts; ++attempt) {
    const std::optional<std::uint64_t> random = random_number();
    if (!random) break;
    temp = output_policy::temporary_name<char>(leaf, *random, short_name);
    const SignalsHeld held;
    const int fd =
        openat(dir.fd(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      pending_temp = temp;
      pending_temp_dir = dir.fd();
      has_pending_temp = 1;
      return fd;
    }
    if (errno == ENAMETOOLONG && !short_name) {
      short_name = true;
      continue;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Tries `call` (true when done) for two seconds at most, as long as it fails with errno `again`.
template <typename Call>
bool for_two_seconds(int again, Call call) {
  for (int attempt = 1;; ++attempt) {
    if (call()) return true;
    if ((errno != again && errno != EINTR) || attempt == output_policy::kLockAttempts) return false;
    pause_for(output_policy::kRetryPause);
  }
}

// Whether a failure to make a file says that the directory takes no new one, so that an
// existing output may still be rewritten in place. Anything else (no descriptors left, a name
// too long) is a failure of its own.
bool takes_no_new_file(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
}

// Gives a new file the owner, group and permission bits of the one it replaces, as far as this
// process may set them (the group alone where the owner cannot change).
void take_owner_and_mode(int fd, const struct stat& st) {
  [[maybe_unused]] const bool owned =
      fchown(fd, st.st_uid, st.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
  [[maybe_unused]] const bool moded = fchmod(fd, st.st_mode & 07777) == 0;
}

// The old bytes of an output about to be rewritten in place; nullopt when they cannot all be
// read, or when there are more of them than an output should hold.
std::optional<std::vector<char>> old_bytes(int fd, const struct stat& st) {
  if (static_cast<std::uint64_t>(st.st_size) > output_policy::kLargestKeptOutput)
    return std::nullopt;
  std::vector<char> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t r =
        ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    done += static_cast<std::size_t>(r);
  }
  return bytes;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<ReadFile> open_read(const std::string& name) override {
    return open(name, false);
  }

  std::unique_ptr<ReadFile> open_host_file(const std::string& name) override {
    return open(name, true);
  }

  std::unique_ptr<WriteFile> open_standard_output() override { return standard_output_file(); }

  std::string found_name(const std::string& name) override {
    const Resolved found = resolve(name, false);
    return found.refused || found.descriptor >= 0 ? name : found.path;
  }

  std::string absolute(const std::string& name) override {
    if (!name.empty() && name.front() == '/') return name;
    std::string cwd(256, '\0');
    while (getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE) return name;
      cwd.resize(cwd.size() * 2);
    }
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    if (name.empty() || name == ".") return cwd;
    return cwd + (cwd.back() == '/' ? "" : "/") + (name.starts_with("./") ? name.substr(2) : name);
  }

  std::unique_ptr<WriteFile> open_write(const std::string& name, const ReadFile* source) override {
    // A name that ends in a separator names a directory: never a file to make.
    if (name.empty() || name.back() == '/') return nullptr;
    const TemplateIdentity template_id(source);
    Resolved target = resolve(name, true);
    if (target.refused) return nullptr;
    if (target.descriptor >= 0) return open_descriptor(target.descriptor, template_id);
    const int dir = target.dir.fd();
    const char* const leaf = target.leaf.c_str();
    struct stat st = target.leaf_st;
    const bool exists = target.leaf_found;
    // A directory, or a link that stands there since the walk looked: nothing to write.
    if (exists && (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) return nullptr;
    // Devices, pipes and sockets take the bytes directly, as they come.
    if (exists && !S_ISREG(st.st_mode)) return open_device(dir, leaf, template_id);

    int existing = -1;
    if (exists) {
      // It must be writable, as when it was written in place; and it is the fallback.
      existing = openat(dir, leaf, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
      if (existing < 0 && errno != ENOENT)
        existing = openat(dir, leaf, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
      if (existing < 0 && errno != ENOENT) return nullptr;
      // What was opened counts, not what the name showed a moment before: its owner and mode
      // are the ones the new output takes, so in a shared directory it must be a trusted one.
      if (existing >= 0 && (fstat(existing, &st) != 0 || !S_ISREG(st.st_mode) ||
                            template_id.is(identity_of(st)) || !target.dir.trusts(st))) {
        ::close(existing);
        return nullptr;
      }
    }
    std::string temp;
    const int fd = make_temp_beside(target.dir, target.leaf, temp);
    if (fd < 0) {
      if (existing < 0) return nullptr;
      if (takes_no_new_file(errno)) return rewrite_in_place(existing);
      ::close(existing);
      return nullptr;
    }
    auto out = std::make_unique<PosixWriteFile>(fd, std::move(target.dir), temp, target.leaf);
    if (existing >= 0) {
      take_owner_and_mode(fd, st);
      ::close(existing);
    }
    return out;
  }

 private:
  // Reads a file; a host file only when it is a regular one, opened without waiting for a
  // writer that a FIFO would need.
  static std::unique_ptr<ReadFile> open(const std::string& name, bool regular_only) {
    const Resolved target = resolve(name, false);
    if (target.refused) return nullptr;
    const int flags = O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0);
    // One of the run's descriptors (/dev/stdin) is opened by its name; anything else as the
    // entry of the directory the walk holds, never through a link that stands there since.
    const int fd = target.descriptor >= 0
                       ? ::open(name.c_str(), flags)
                       : openat(target.dir.fd(), target.leaf.c_str(), flags | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (regular_only && !S_ISREG(st.st_mode)) ||
        (target.descriptor < 0 && !target.dir.trusts(st))) {
      ::close(fd);
      return nullptr;
    }
    // (O_NONBLOCK, left on, changes nothing for a regular file.)
    return std::make_unique<PosixReadFile>(fd, st);
  }

  // The directory takes no new file, but the output can still be rewritten where it is: its
  // old bytes are read first, to be put back if the new ones cannot all be written.
  // Two runs never rewrite one output at once: each holds its lock, waited for two seconds at
  // most. The new bytes go over the old ones, the rest is cut only at the end.
  static std::unique_ptr<WriteFile> rewrite_in_place(int fd) {
    const bool locked =
        for_two_seconds(EWOULDBLOCK, [fd] { return flock(fd, LOCK_EX | LOCK_NB) == 0; });
    struct stat st {};
    std::optional<std::vector<char>> old;
    if (locked && fstat(fd, &st) == 0) old = old_bytes(fd, st);
    if (!old || lseek(fd, 0, SEEK_SET) != 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixWriteFile>(fd, st, std::move(*old));
  }

  // A name for one of the process's descriptors is written through it.
  static std::unique_ptr<WriteFile> open_descriptor(int descriptor,
                                                    const TemplateIdentity& template_id) {
    const int fd = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || template_id.is(identity_of(st))) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixWriteFile>(fd);
  }

  // A device, pipe or socket. A FIFO without a reader is waited for, two seconds at most: a
  // run never hangs on one.
  static std::unique_ptr<WriteFile> open_device(int dir, const char* leaf,
                                                const TemplateIdentity& template_id) {
    int fd = -1;
    if (!for_two_seconds(ENXIO, [&] {
          return (fd = openat(dir, leaf, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)) >= 0;
        }))
      return nullptr;
    struct stat st {};
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || template_id.is(identity_of(st)) || S_ISREG(st.st_mode) ||
        flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixWriteFile>(fd);
  }
};
}  // namespace

FileSystem& system_files() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace tolvek
