// Files on Windows. The system matches letter case in names itself, and takes '\' and '/' as
// separators alike. Names longer than the classic limit of 260 characters are passed in their
// extended-length form (\\?\C:\...), so that they work as they do elsewhere.
//
// An output that is a disk file, or new, is written under a temporary name beside it and put in
// its place by the system's replace call once complete; a console control event (Ctrl-C, the
// window closed) removes the temporary file before the run ends.
#define _CRT_RAND_S  // rand_s: the system's random source
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"

namespace tolvek {

namespace {
// The temporary output of the moment, for the console control handler.
CRITICAL_SECTION pending_lock;
std::wstring pending_temp;

BOOL WINAPI remove_pending_temp(DWORD) {
  EnterCriticalSection(&pending_lock);
  if (!pending_temp.empty()) DeleteFileW(pending_temp.c_str());
  pending_temp.clear();
  LeaveCriticalSection(&pending_lock);
  return FALSE;  // and on to the default handling, which ends the process
}

void set_pending(const std::wstring& temp) {
  EnterCriticalSection(&pending_lock);
  pending_temp = temp;
  LeaveCriticalSection(&pending_lock);
}

std::wstring widen(const std::string& name) {
  if (name.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), n);
  return wide;
}

// The full path of a name, with '\' separators.
std::wstring full_path(const std::wstring& name) {
  const DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (n == 0) return name;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(name.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return name;
  full.resize(got);
  return full;
}

// A name as the file calls take it: as given (or as its full path, where `full`) while it is
// short, and in the extended-length form once its full path reaches the classic limit.
std::wstring system_name(const std::string& name, bool full_form = false) {
  const std::wstring wide = widen(name);
  if (wide.starts_with(L"\\\\?\\")) return wide;
  const std::wstring full = full_path(wide);
  if (full.size() < MAX_PATH - 12) return full_form ? full : wide;  // 12: a temporary name's tail
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// An existing file's path with its last component spelt as the directory holds it, so that the
// replaced file keeps its name, letter case and all.
std::wstring as_stored(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW(path.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return path;
  FindClose(h);
  const std::size_t slash = path.find_last_of(L"\\/");
  return path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + found.cFileName;
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

class Win32ReadFile final : public ReadFile {
 public:
  Win32ReadFile(HANDLE h, std::optional<FileIdentity> id) : h_(h), id_(id) {}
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
  std::optional<FileIdentity> identity() const override { return id_; }

 private:
  HANDLE h_;
  std::optional<FileIdentity> id_;
};

// Another node or a viewer may hold a file for a moment: a call that meets a sharing violation
// (or, with `any_error`, any failure: another node's replace of the same file under way) is
// tried again, for about a second in all.
template <typename Call>
bool with_retries(Call call, bool any_error = false) {
  for (int attempt = 0;; ++attempt) {
    if (call()) return true;
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                      error == ERROR_ACCESS_DENIED;
    if (attempt == 19 || !(held || any_error)) return false;
    Sleep(50);
  }
}

// Puts an output's old bytes back in place.
bool restore(HANDLE h, const std::vector<char>& old) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN)) return false;
  for (std::size_t done = 0; done < old.size();) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(old.size() - done, 1 << 20));
    if (!::WriteFile(h, old.data() + done, chunk, &n, nullptr) || n == 0) return false;
    done += n;
  }
  return SetEndOfFile(h) != 0;
}

// Writes `h`: the output itself when `temp` is empty, or else the temporary file `temp`, which
// a successful close() puts in the place of `target` (`replacing` an existing file or not). An
// output rewritten in place holds its old bytes, put back unless the new ones were all written.
class Win32WriteFile final : public WriteFile {
 public:
  explicit Win32WriteFile(HANDLE h, std::wstring temp = {}, std::wstring target = {},
                          bool replacing = false)
      : h_(h), temp_(std::move(temp)), target_(std::move(target)), replacing_(replacing) {}
  Win32WriteFile(HANDLE h, std::vector<char> old)
      : h_(h), replacing_(false), old_(std::move(old)), in_place_(true) {}
  ~Win32WriteFile() override {
    if (in_place_ && h_ != INVALID_HANDLE_VALUE) restore(h_, old_);
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    discard();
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
    if (h == INVALID_HANDLE_VALUE) return false;
    // The new bytes must be on the disk before old ones are let go.
    bool ok = FlushFileBuffers(h) != 0;
    if (in_place_ && !ok) return false;
    in_place_ = false;
    h_ = INVALID_HANDLE_VALUE;
    ok = CloseHandle(h) != 0 && ok;
    if (temp_.empty()) return ok;
    if (ok) ok = put_in_place();
    discard();
    return ok;
  }

 private:
  // A file the host holds open may refuse to be replaced for a moment: try again, briefly.
  bool put_in_place() {
    const bool done = with_retries(
        [this] {
          return replacing_
                     ? ReplaceFileW(target_.c_str(), temp_.c_str(), nullptr,
                                    REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                     : MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        },
        true);
    if (done) {
      set_pending({});
      temp_.clear();
    }
    return done;
  }
  void discard() {
    if (temp_.empty()) return;
    DeleteFileW(temp_.c_str());
    set_pending({});
    temp_.clear();
  }

  HANDLE h_;
  std::wstring temp_;
  std::wstring target_;
  bool replacing_;
  std::vector<char> old_;
  bool in_place_ = false;
};

// A part of a name that nobody can guess: 16 hex digits from the system's random source.
std::wstring random_part() {
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::wstring s;
  for (int i = 0; i < 2; ++i) {
    unsigned int r = 0;
    if (rand_s(&r) != 0) return {};
    for (int b = 0; b < 8; ++b, r >>= 4) s += kHex[r & 15];
  }
  return s;
}

// Makes a new temporary file beside `target`; INVALID_HANDLE_VALUE when the directory does not
// let one be made. A name someone else made is passed over for another.
HANDLE make_temp_beside(const std::wstring& target, std::wstring& temp) {
  const std::size_t slash = target.find_last_of(L"\\/");
  const std::size_t base = slash == std::wstring::npos ? 0 : slash + 1;
  const std::wstring stem = target.substr(0, base) + L"." + target.substr(base) + L".tolvek-";
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::wstring random = random_part();
    if (random.empty()) break;
    temp = stem + random;
    const HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      set_pending(temp);
      return h;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

class Win32FileSystem final : public FileSystem {
 public:
  Win32FileSystem() {
    InitializeCriticalSection(&pending_lock);
    SetConsoleCtrlHandler(remove_pending_temp, TRUE);
  }

  std::unique_ptr<ReadFile> open_read(const std::string& name) override {
    if (name.empty()) return nullptr;
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened, as on DOS.
    HANDLE h = CreateFileW(system_name(name).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    std::optional<FileIdentity> id;
    if (GetFileType(h) == FILE_TYPE_DISK) {
      BY_HANDLE_FILE_INFORMATION info{};
      if (!GetFileInformationByHandle(h, &info)) {
        CloseHandle(h);
        return nullptr;
      }
      id = identity_of(info);
    }
    return std::make_unique<Win32ReadFile>(h, id);
  }

  std::unique_ptr<WriteFile> open_standard_output() override { return standard_output_file(); }

  std::string absolute(const std::string& name) override {
    const DWORD n = GetFullPathNameA(name.empty() ? "." : name.c_str(), 0, nullptr, nullptr);
    if (n == 0) return name;
    std::string full(n, '\0');
    const DWORD got = GetFullPathNameA(name.empty() ? "." : name.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return name;
    full.resize(got);
    return full;
  }

  std::unique_ptr<WriteFile> open_write(const std::string& name, const ReadFile* source) override {
    if (name.empty()) return nullptr;
    // The full path: the temporary file goes in its directory, and the replace call needs it.
    const std::wstring target = system_name(name, true);
    FileIdentity template_id;
    bool has_template = false;
    if (source != nullptr) {
      if (const std::optional<FileIdentity> id = source->identity()) {
        template_id = *id;
        has_template = true;
      }
    }
    // The existing output, looked at for what it is: read access and every sharing, so that
    // another node writing it, or a viewer reading it, does not stand in the way.
    HANDLE existing = INVALID_HANDLE_VALUE;
    const bool found = with_retries([&] {
      existing = CreateFileW(target.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      return existing != INVALID_HANDLE_VALUE;
    });
    if (!found) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) return open_device(target);  // a write-only device
    } else if (GetFileType(existing) != FILE_TYPE_DISK) {
      CloseHandle(existing);
      return open_device(target);  // NUL, CON, a pipe
    } else {
      BY_HANDLE_FILE_INFORMATION info{};
      const bool same = !GetFileInformationByHandle(existing, &info) ||
                        (has_template && identity_of(info) == template_id);
      CloseHandle(existing);
      if (same) return nullptr;
    }
    std::wstring temp;
    const HANDLE h = make_temp_beside(target, temp);
    if (h == INVALID_HANDLE_VALUE) return found ? rewrite_in_place(target) : nullptr;
    const bool replacing = found;
    return std::make_unique<Win32WriteFile>(h, temp, replacing ? as_stored(target) : target,
                                            replacing);
  }

 private:
  static std::unique_ptr<WriteFile> open_device(const std::wstring& target) {
    const HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(h) == FILE_TYPE_DISK) {  // a disk file after all: not to be written so
      CloseHandle(h);
      return nullptr;
    }
    return std::make_unique<Win32WriteFile>(h);
  }

  // The directory takes no new file, but the output can still be rewritten where it is: its
  // old bytes (a screen's worth at most) are read first, to be put back on failure.
  static std::unique_ptr<WriteFile> rewrite_in_place(const std::wstring& target) {
    HANDLE h = INVALID_HANDLE_VALUE;
    if (!with_retries([&] {
          h = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
          return h != INVALID_HANDLE_VALUE;
        }))
      return nullptr;
    LARGE_INTEGER size{};
    std::vector<char> old;
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart <= (16 << 20);
    if (ok) old.resize(static_cast<std::size_t>(size.QuadPart));
    for (std::size_t done = 0; ok && done < old.size();) {
      DWORD n = 0;
      ok = ::ReadFile(h, old.data() + done, static_cast<DWORD>(old.size() - done), &n, nullptr) &&
           n > 0;
      done += n;
    }
    LARGE_INTEGER start{};
    if (!ok || !SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
      CloseHandle(h);
      return nullptr;
    }
    return std::make_unique<Win32WriteFile>(h, std::move(old));
  }
};
}  // namespace

FileSystem& system_files() {
  static Win32FileSystem fs;
  return fs;
}

}  // namespace tolvek
