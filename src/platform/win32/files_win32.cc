// Files on Windows. The system matches letter case in names itself, and takes '\' and '/' as
// separators alike. Names longer than the classic limit of 260 characters are passed in their
// extended-length form (\\?\C:\...), so that they work as they do elsewhere.
//
// An output that is a disk file, or new, is written under a temporary name beside it and put in
// its place by one rename once complete, with the old output's attributes and security
// descriptor; a console control event (Ctrl-C, the window closed) removes the temporary file
// before the run ends, unless it is being put in place at that moment.
#define _CRT_RAND_S  // rand_s: the system's random source
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/output_policy.h"
#include "platform/platform.h"

namespace tolvek {

namespace {
// The temporary output of the moment, for the console control handler. The handler runs on a
// thread of its own: the lock is held while the file is put in place, so that the handler
// either deletes it before the rename or finds it gone after.
CRITICAL_SECTION pending_lock;
std::wstring pending_temp;

BOOL WINAPI remove_pending_temp(DWORD) {
  EnterCriticalSection(&pending_lock);
  if (!pending_temp.empty()) DeleteFileW(pending_temp.c_str());
  pending_temp.clear();
  // The run ends with the lock held: nothing is put in place after the handler has run.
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
// short, and in the extended-length form once its full path, or the temporary name made beside
// it, reaches the classic limit.
std::wstring system_name(const std::string& name, bool full_form = false) {
  const std::wstring wide = widen(name);
  if (wide.starts_with(L"\\\\?\\")) return wide;
  const std::wstring full = full_path(wide);
  if (full.size() + output_policy::kTemporaryTail < MAX_PATH) return full_form ? full : wide;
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

  std::optional<std::size_t> read(char* buf, std::size_t n) override {
    DWORD got = 0;
    const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    if (!::ReadFile(h_, buf, want, &got, nullptr)) {
      // A pipe whose writer is done ends as a file ends; anything else is an error.
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
      return std::nullopt;
    }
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
    if (attempt + 1 == output_policy::kSharingAttempts || !(held || any_error)) return false;
    pause_for(output_policy::kRetryPause);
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

// The extended-length form of a full path, for the calls that take only that.
std::wstring extended(const std::wstring& full) {
  if (full.starts_with(L"\\\\?\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Gives the new output the old one's security descriptor (its owner where this account may set
// it, and its access list) before it takes the old one's place, as the POSIX build keeps mode
// and owner.
void copy_security(const std::wstring& from, const std::wstring& to) {
  constexpr SECURITY_INFORMATION kAll =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD need = 0;
  GetFileSecurityW(from.c_str(), kAll, nullptr, 0, &need);
  std::vector<char> sd(need);
  if (need > 0 && GetFileSecurityW(from.c_str(), kAll, sd.data(), need, &need) &&
      !SetFileSecurityW(to.c_str(), kAll, sd.data()))
    SetFileSecurityW(to.c_str(), DACL_SECURITY_INFORMATION, sd.data());
}

// The attributes a replaced output keeps.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// FILE_RENAME_INFO as FileRenameInfoEx (22, Windows 10 1607 on) takes it: flags in the place of
// the old BOOLEAN.
struct RenameInfoEx {
  DWORD flags;
  HANDLE root;
  DWORD name_length;  // in bytes
  WCHAR name[1];
};
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;

// Renames `from` to `to` in one step, replacing it. With POSIX semantics where the system has
// them, so that a reader holding the old file open does not block it; else MoveFileExW.
bool rename_over(const std::wstring& from, const std::wstring& to) {
  const HANDLE h =
      CreateFileW(from.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    const std::wstring name = extended(full_path(to));
    std::vector<char> buffer(sizeof(RenameInfoEx) + name.size() * sizeof(WCHAR));
    auto* info = reinterpret_cast<RenameInfoEx*>(buffer.data());
    info->flags = kReplaceIfExists | kPosixSemantics;
    info->root = nullptr;
    info->name_length = static_cast<DWORD>(name.size() * sizeof(WCHAR));
    std::copy(name.begin(), name.end(), info->name);
    const bool done = SetFileInformationByHandle(h, kFileRenameInfoEx, info,
                                                 static_cast<DWORD>(buffer.size())) != 0;
    const DWORD error = GetLastError();
    CloseHandle(h);
    if (done) return true;
    // Only a system without the call goes on to the older one; a real failure is reported.
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
        error != ERROR_INVALID_FUNCTION && error != ERROR_CALL_NOT_IMPLEMENTED) {
      SetLastError(error);
      return false;
    }
  }
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Writes `h`: a device (no flush: NUL and CON take none), an output rewritten in place, or the
// temporary file `temp`, which a successful close() puts in the place of `target` (`replacing`
// an existing file or not). An output rewritten in place holds its old bytes, put back unless
// the new ones were all written.
class Win32WriteFile final : public WriteFile {
 public:
  static std::unique_ptr<Win32WriteFile> device(HANDLE h) {
    auto f = std::unique_ptr<Win32WriteFile>(new Win32WriteFile(h));
    f->flush_ = false;
    return f;
  }
  Win32WriteFile(HANDLE h, std::wstring temp, std::wstring target, bool replacing)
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
    bool ok = !flush_ || FlushFileBuffers(h) != 0;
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
  explicit Win32WriteFile(HANDLE h) : h_(h), replacing_(false) {}

  // One rename, under the lock the console control handler takes, so that it never deletes a
  // file on its way into place. A file the host or a viewer holds may refuse to be replaced for
  // a moment: tried again, for about a second. The new file takes the old one's security
  // descriptor and attributes; a read-only output is replaced as on POSIX, its attribute lifted
  // for the rename and set on the new file.
  bool put_in_place() {
    EnterCriticalSection(&pending_lock);
    if (pending_temp != temp_) {  // the handler has deleted it: the run is ending
      LeaveCriticalSection(&pending_lock);
      return false;
    }
    const DWORD attributes =
        replacing_ ? GetFileAttributesW(target_.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool known = attributes != INVALID_FILE_ATTRIBUTES;
    const bool read_only = known && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (known) copy_security(target_, temp_);
    if (read_only) SetFileAttributesW(target_.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    const bool done = with_retries([this] { return rename_over(temp_, target_); }, true);
    if (done) {
      pending_temp.clear();
      temp_.clear();
      if (known && (attributes & kKeptAttributes) != 0)
        SetFileAttributesW(target_.c_str(), attributes & kKeptAttributes);
    } else if (read_only) {
      SetFileAttributesW(target_.c_str(), attributes);
    }
    LeaveCriticalSection(&pending_lock);
    return done;
  }
  void discard() {
    if (temp_.empty()) return;
    EnterCriticalSection(&pending_lock);
    DeleteFileW(temp_.c_str());
    if (pending_temp == temp_) pending_temp.clear();
    LeaveCriticalSection(&pending_lock);
    temp_.clear();
  }

  HANDLE h_;
  std::wstring temp_;
  std::wstring target_;
  bool replacing_;
  std::vector<char> old_;
  bool in_place_ = false;
  bool flush_ = true;
};

// A number nobody can guess, from the system's random source.
std::optional<std::uint64_t> random_number() {
  std::uint64_t n = 0;
  for (int i = 0; i < 2; ++i) {
    unsigned int r = 0;
    if (rand_s(&r) != 0) return std::nullopt;
    n = n << 32 | r;
  }
  return n;
}

// Makes a new temporary file beside `target`; INVALID_HANDLE_VALUE when the directory does not
// let one be made. A name someone else made is passed over for another.
HANDLE make_temp_beside(const std::wstring& target, std::wstring& temp) {
  const std::size_t slash = target.find_last_of(L"\\/");
  const std::size_t base = slash == std::wstring::npos ? 0 : slash + 1;
  const std::wstring dir = target.substr(0, base);
  const std::wstring_view leaf = std::wstring_view(target).substr(base);
  for (int attempt = 0; attempt < output_policy::kNameAttempts; ++attempt) {
    const std::optional<std::uint64_t> random = random_number();
    if (!random) break;
    temp = dir + output_policy::temporary_name<wchar_t>(leaf, *random, false);
    // Shared for deleting: the console control handler deletes it while it is open.
    const HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    const output_policy::TemplateIdentity template_id(source);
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
      const bool same =
          !GetFileInformationByHandle(existing, &info) || template_id.is(identity_of(info));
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
    return Win32WriteFile::device(h);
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
    bool ok = GetFileSizeEx(h, &size) &&
              static_cast<std::uint64_t>(size.QuadPart) <= output_policy::kLargestKeptOutput;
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
