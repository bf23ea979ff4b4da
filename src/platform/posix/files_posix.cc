// Files on a POSIX system. Names are found as DOS finds them: letter case does not matter.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"
#include "platform/posix/dos_names.h"

namespace tolvek {

namespace {
class PosixReadFile final : public ReadFile {
 public:
  PosixReadFile(int fd, const struct stat& st) : fd_(fd), st_(st) {}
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
  const struct stat& identity() const { return st_; }

 private:
  int fd_;
  struct stat st_;
};

class PosixWriteFile final : public WriteFile {
 public:
  explicit PosixWriteFile(int fd) : fd_(fd) {}
  ~PosixWriteFile() override {
    if (fd_ >= 0) ::close(fd_);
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
    return fd >= 0 && ::close(fd) == 0;
  }

 private:
  int fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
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

  std::unique_ptr<WriteFile> open_write(const std::string& name, const ReadFile* source) override {
    if (name.empty()) return nullptr;
    const std::string path = match_for_output(name);
    // Not truncated on opening: it must first be known not to be the template itself.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    bool usable = fstat(fd, &st) == 0;
    if (usable && source != nullptr) {
      const auto& in = static_cast<const PosixReadFile*>(source)->identity();
      usable = !(in.st_dev == st.st_dev && in.st_ino == st.st_ino);
    }
    if (usable && S_ISREG(st.st_mode)) usable = ftruncate(fd, 0) == 0;
    if (!usable) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixWriteFile>(fd);
  }

  std::optional<std::string> env(const char* name) override {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  }
};
}  // namespace

FileSystem& system_files() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace tolvek
