// Files on Windows. The system matches letter case in names itself, and takes '\' and '/' as
// separators alike.
#include <windows.h>

#include "platform/files.h"

namespace tolvek {

namespace {
class Win32ReadFile final : public ReadFile {
 public:
  Win32ReadFile(HANDLE h, const BY_HANDLE_FILE_INFORMATION& info) : h_(h), info_(info) {}
  ~Win32ReadFile() override { CloseHandle(h_); }

  std::size_t read(char* buf, std::size_t n) override {
    DWORD got = 0;
    const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    if (!::ReadFile(h_, buf, want, &got, nullptr)) return 0;
    return got;
  }
  std::optional<std::uint64_t> size() override {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(h_, &s)) return std::nullopt;
    return static_cast<std::uint64_t>(s.QuadPart);
  }
  bool seek(std::uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(h_, to, nullptr, FILE_BEGIN) != 0;
  }
  const BY_HANDLE_FILE_INFORMATION& identity() const { return info_; }

 private:
  HANDLE h_;
  BY_HANDLE_FILE_INFORMATION info_;
};

class Win32WriteFile final : public WriteFile {
 public:
  explicit Win32WriteFile(HANDLE h) : h_(h) {}
  ~Win32WriteFile() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  bool write(const char* data, std::size_t n) override {
    while (n > 0) {
      DWORD done = 0;
      const DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
      if (!::WriteFile(h_, data, chunk, &done, nullptr) || done == 0) return false;
      data += done;
      n -= done;
    }
    return true;
  }
  bool close() override {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h) != 0 && CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

class Win32FileSystem final : public FileSystem {
 public:
  std::unique_ptr<ReadFile> open_read(const std::string& name) override {
    if (name.empty()) return nullptr;
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened, as on DOS.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) == FILE_TYPE_DISK && !GetFileInformationByHandle(h, &info)) {
      CloseHandle(h);
      return nullptr;
    }
    return std::make_unique<Win32ReadFile>(h, info);
  }

  std::unique_ptr<WriteFile> open_write(const std::string& name, const ReadFile* source) override {
    if (name.empty()) return nullptr;
    // Not emptied on opening: it must first be known not to be the template itself.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    bool usable = true;
    if (GetFileType(h) == FILE_TYPE_DISK) {
      BY_HANDLE_FILE_INFORMATION info{};
      usable = GetFileInformationByHandle(h, &info) != 0;
      if (usable && source != nullptr)
        usable = !same_file(static_cast<const Win32ReadFile*>(source)->identity(), info);
      if (usable) usable = SetEndOfFile(h) != 0;  // the position is 0: empties it
    }
    if (!usable) {
      CloseHandle(h);
      return nullptr;
    }
    return std::make_unique<Win32WriteFile>(h);
  }
};
}  // namespace

FileSystem& system_files() {
  static Win32FileSystem fs;
  return fs;
}

}  // namespace tolvek
