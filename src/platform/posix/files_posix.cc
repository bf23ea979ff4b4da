// Files on a POSIX system. Names are found as DOS finds them: letter case does not matter.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/posix/dos_names.h"

namespace tolvek {

namespace {
class PosixReadFile final : public ReadFile {
 public:
  PosixReadFile(int fd, const struct stat& st) : fd_(fd), st_(st) {}
  ~PosixReadFile() override {
    unmap();
    ::close(fd_);
  }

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
  std::string_view map(std::uint64_t offset, std::size_t n) override {
    unmap();
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (offset >= size) return {};
    if (n > size - offset) n = static_cast<std::size_t>(size - offset);
    static const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t start = offset - offset % page;
    const std::size_t length = n + static_cast<std::size_t>(offset - start);
    void* p = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd_, static_cast<off_t>(start));
    if (p == MAP_FAILED) return {};
    map_ = p;
    map_length_ = length;
    return {static_cast<const char*>(p) + (offset - start), n};
  }
  const struct stat& identity() const { return st_; }
  int fd() const { return fd_; }

 private:
  void unmap() {
    if (map_ != nullptr) munmap(map_, map_length_);
    map_ = nullptr;
  }

  int fd_;
  struct stat st_;
  void* map_ = nullptr;
  std::size_t map_length_ = 0;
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
  std::size_t copy_from(ReadFile& in, std::uint64_t offset, std::size_t n) override {
#if defined(__linux__)
    auto* source = dynamic_cast<PosixReadFile*>(&in);
    if (source == nullptr || !copy_in_kernel_) return 0;
    auto off = static_cast<off_t>(offset);
    std::size_t done = 0;
    while (done < n) {
      const ssize_t c = copy_file_range(source->fd(), &off, fd_, nullptr, n - done, 0);
      if (c < 0 && errno == EINTR) continue;
      if (c <= 0) {
        // Not for these files (another file system, a device): write them the usual way.
        if (done == 0) copy_in_kernel_ = false;
        break;
      }
      done += static_cast<std::size_t>(c);
    }
    return done;
#else
    return WriteFile::copy_from(in, offset, n);
#endif
  }

  bool close() override {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && ::close(fd) == 0;
  }

 private:
  int fd_;
  bool copy_in_kernel_ = true;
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
};
}  // namespace

FileSystem& system_files() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace tolvek
