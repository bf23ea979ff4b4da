// Files on a POSIX system. Names are found as DOS finds them: letter case does not matter.
//
// An output that is a regular file, or new, is written under a temporary name in the directory
// of the file it stands for and renamed over it once complete, so that another node, or the host
// showing the screen, sees the old file or the whole new one. The temporary file never outlives
// the run: it is removed on failure and when SIGINT, SIGTERM or SIGHUP ends the run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/posix/dos_names.h"

namespace tolvek {

namespace {
// The temporary output of the moment, for the signal handler. Both change only while the
// signals that run the handler are blocked, so the handler never sees them half-made.
std::string pending_temp;
volatile std::sig_atomic_t has_pending_temp = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_pending_temp(int sig) {
  if (has_pending_temp) ::unlink(pending_temp.c_str());
  // The handler was reset to the default action on entry: the signal, raised again, ends the
  // run as it would have without us once this handler returns.
  std::raise(sig);
}

void install_signal_handlers() {
  // A reader that went away is a failed write, not the end of the run.
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = remove_pending_temp;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    // A signal the host ignores (nohup) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
      sigaction(sig, &action, nullptr);
  }
}

// Holds off the ending signals while the pending temporary file and the file system disagree.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kEndingSignals) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The identity of the template an output must not be; none where there is no template.
struct TemplateIdentity {
  bool known = false;
  FileIdentity id;
  explicit TemplateIdentity(const ReadFile* source) {
    if (source == nullptr) return;
    if (const std::optional<FileIdentity> i = source->identity()) {
      known = true;
      id = *i;
    }
  }
  bool is(const struct stat& st) const { return known && id == identity_of(st); }
};

// The directory part of a path, with its separator ("" for a bare name).
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a name stands for once its symbolic links are followed; nullopt for the system's own
// files (/dev/stdout, /proc/self/fd/1 ...), which are written as they are.
std::optional<std::string> follow_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    if (path.starts_with("/dev/") || path.starts_with("/proc/")) return std::nullopt;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return path;
    link.resize(static_cast<std::size_t>(n));
    path = link.front() == '/' ? link : directory_of(path) + link;
  }
  return path;  // a loop of links: opening it fails as it should
}

class PosixReadFile final : public ReadFile {
 public:
  PosixReadFile(int fd, const struct stat& st) : fd_(fd), identity_(identity_of(st)) {}
  ~PosixReadFile() override { ::close(fd_); }

  std::size_t read(char* buf, std::size_t n) override {
    for (;;) {
      const ssize_t r = ::read(fd_, buf, n);
      if (r < 0 && errno == EINTR) continue;
      return r > 0 ? static_cast<std::size_t>(r) : 0;
    }
  }
  std::optional<std::uint64_t> size() override {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
  }
  bool seek(std::uint64_t offset) override {
    return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(-1);
  }
  std::optional<FileIdentity> identity() const override { return identity_; }

 private:
  int fd_;
  FileIdentity identity_;
};

// Writes `fd`: the output itself when `temp` is empty, or else the temporary file `temp`, which
// a successful close() renames to `target`.
class PosixWriteFile final : public WriteFile {
 public:
  explicit PosixWriteFile(int fd, std::string temp = {}, std::string target = {})
      : fd_(fd), temp_(std::move(temp)), target_(std::move(target)) {}
  ~PosixWriteFile() override {
    if (fd_ >= 0) ::close(fd_);
    discard();
  }

  bool write(const char* data, std::size_t n) override {
    while (n > 0) {
      const ssize_t w = ::write(fd_, data, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      data += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }

  bool close() override {
    const int fd = fd_;
    fd_ = -1;
    bool ok = fd >= 0 && ::close(fd) == 0;
    if (temp_.empty()) return ok;
    if (ok) {
      const SignalsHeld held;
      ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
      if (ok) {
        has_pending_temp = 0;
        temp_.clear();
      }
    }
    discard();
    return ok;
  }

 private:
  void discard() {
    if (temp_.empty()) return;
    const SignalsHeld held;
    ::unlink(temp_.c_str());
    has_pending_temp = 0;
    temp_.clear();
  }

  int fd_;
  std::string temp_;
  std::string target_;
};

// Makes a new temporary file beside `target` and makes it the pending one; -1 when the
// directory does not let one be made.
int make_temp_beside(const std::string& target, std::string& temp) {
  const std::string dir = directory_of(target);
  const std::string stem =
      dir + "." + target.substr(dir.size()) + ".tolvek-" + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = stem + std::to_string(attempt);
    const SignalsHeld held;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      pending_temp = temp;
      has_pending_temp = 1;
      return fd;
    }
    if (errno != EEXIST) break;
  }
  return -1;
}

// Gives a new file the owner, group and permission bits of the one it replaces, as far as this
// process may set them (the group alone where the owner cannot change).
void take_owner_and_mode(int fd, const struct stat& st) {
  [[maybe_unused]] const bool owned =
      fchown(fd, st.st_uid, st.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
  [[maybe_unused]] const bool moded = fchmod(fd, st.st_mode & 07777) == 0;
}

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem() { install_signal_handlers(); }

  std::unique_ptr<ReadFile> open_read(const std::string& name) override {
    const std::optional<std::string> path = match_existing(name);
    if (!path) return nullptr;
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixReadFile>(fd, st);
  }

  std::unique_ptr<WriteFile> open_standard_output() override { return standard_output_file(); }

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
    if (name.empty()) return nullptr;
    const std::string path = match_for_output(name);
    const TemplateIdentity template_id(source);
    const std::optional<std::string> target = follow_links(path);
    struct stat st {};
    const bool exists = target && stat(target->c_str(), &st) == 0;
    if (!target || (exists && !S_ISREG(st.st_mode))) return open_in_place(path, template_id);

    int existing = -1;
    if (exists) {
      if (template_id.is(st)) return nullptr;
      // It must be writable, as when it was written in place; and it is the fallback.
      existing = ::open(target->c_str(), O_WRONLY | O_CLOEXEC);
      if (existing < 0) return nullptr;
    }
    std::string temp;
    const int fd = make_temp_beside(*target, temp);
    if (fd < 0) {
      // The directory takes no new file, but the output can still be rewritten where it is.
      if (existing >= 0 && ftruncate(existing, 0) == 0)
        return std::make_unique<PosixWriteFile>(existing);
      if (existing >= 0) ::close(existing);
      return nullptr;
    }
    auto out = std::make_unique<PosixWriteFile>(fd, temp, *target);
    if (existing >= 0) {
      take_owner_and_mode(fd, st);
      ::close(existing);
    }
    return out;
  }

 private:
  // Devices, pipes and the system's own files take the bytes directly, as they come.
  static std::unique_ptr<WriteFile> open_in_place(const std::string& path,
                                                  const TemplateIdentity& template_id) {
    // Not truncated on opening: it must first be known not to be the template itself.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    bool usable = fstat(fd, &st) == 0 && !template_id.is(st);
    if (usable && S_ISREG(st.st_mode)) usable = ftruncate(fd, 0) == 0;
    if (!usable) {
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
