#include "host/read_data.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "host/handoff.h"

namespace tolvek {

namespace {
Failure cannot_open(int code, const std::string& name) {
  return {code, "* Error opening " + name + ".\n\n"};
}

// Reads up to n bytes from the file's current position; short at the end of the file.
std::vector<std::uint8_t> read_up_to(ReadFile& file, std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::size_t got = 0;
  while (got < n) {
    const std::size_t r = file.read(reinterpret_cast<char*>(bytes.data()) + got, n - got);
    if (r == 0) break;
    got += r;
  }
  bytes.resize(got);
  return bytes;
}
}  // namespace

std::string join_dir(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') path += '/';
  path += name;
  return path;
}

bool has_wwiv5_header(const Record& syscfg, std::uint64_t file_size) {
  const auto bytes = syscfg.bytes();
  if (std::memcmp(bytes.data(), "WWIV", 5) != 0) return false;
  const std::uint32_t size =
      bytes[12] | bytes[13] << 8 | bytes[14] << 16 | static_cast<std::uint32_t>(bytes[15]) << 24;
  return size == file_size;
}

Failure read_user(std::uint16_t un, HostData& host, FileSystem& fs) {
  const std::string path = join_dir(host.syscfg.text(field(kConfigrec, "datadir")), "USER.LST");
  std::unique_ptr<ReadFile> file = fs.open_read(path);
  if (!file) return cannot_open(kExitUserList, path);
  const std::int16_t reclen =
      static_cast<std::int16_t>(host.syscfg.signed_value(field(kConfigrec, "userreclen")));
  const std::uint64_t length = file->size().value_or(0);
  const std::uint64_t records = reclen > 0 ? length / static_cast<std::uint64_t>(reclen) : 0;
  if (un >= records) return {kExitUserList, "* USER.LST file is corrupted.\n\n"};
  // A record longer than a userrec gives its first 1024 bytes; a shorter one leaves the rest zero.
  std::vector<std::uint8_t> image;
  if (file->seek(static_cast<std::uint64_t>(reclen) * un)) {
    image =
        read_up_to(*file, std::min<std::size_t>(static_cast<std::size_t>(reclen), kUserrec.size));
  }
  host.thisuser = Record(kUserrec, image);
  return {};
}

Failure read_data(HostData& host, const std::optional<std::string>& handoff, FileSystem& fs) {
  const std::string chain = handoff ? *handoff : handoff_name(fs.env("WWIV_INSTANCE"));
  {
    std::unique_ptr<ReadFile> file = fs.open_read(chain);
    if (!file) return cannot_open(kExitHandoff, chain);
    Handoff h = read_handoff(*file);
    host.usernum = h.usernum;
    host.curspeed = std::move(h.curspeed);
  }
  {
    std::unique_ptr<ReadFile> file = fs.open_read("CONFIG.DAT");
    if (!file) return cannot_open(kExitSystemData, "CONFIG.DAT");
    host.syscfg = Record(kConfigrec, read_up_to(*file, kConfigrec.size));
    if (has_wwiv5_header(host.syscfg, file->size().value_or(0))) {
      host.newuserpw = &field(kConfigrec, "dial_prefix");
    }
  }
  {
    const std::string path = join_dir(host.syscfg.text(field(kConfigrec, "datadir")), "STATUS.DAT");
    std::unique_ptr<ReadFile> file = fs.open_read(path);
    if (!file) return cannot_open(kExitSystemData, path);
    host.status = Record(kStatusrec, read_up_to(*file, kStatusrec.size));
  }
  return read_user(static_cast<std::uint16_t>(host.usernum), host, fs);
}

}  // namespace tolvek
