#include "host/read_data.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "host/config_json.h"
#include "host/handoff.h"

namespace tolvek {

namespace {
// Reads up to n bytes from the file's current position; short at the end of the file, none on
// a read error.
std::optional<std::vector<std::uint8_t>> read_up_to(ReadFile& file, std::size_t n) {
  // Read into bytes left unset (a record is a few kilobytes, read whole), then kept as read.
  const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[n]);
  std::size_t got = 0;
  while (got < n) {
    const std::optional<std::size_t> r =
        file.read(reinterpret_cast<char*>(bytes.get()) + got, n - got);
    if (!r) return std::nullopt;
    if (*r == 0) break;
    got += *r;
  }
  return std::vector<std::uint8_t>(bytes.get(), bytes.get() + got);
}

std::optional<std::string> read_config_json(FileSystem& fs) {
  return read_board_text("config.json", fs);
}
}  // namespace

std::optional<std::string> read_board_text(const std::string& name, FileSystem& fs) {
  constexpr std::size_t kLimit = 1 << 20;
  std::unique_ptr<ReadFile> file = fs.open_host_file(name);
  if (!file) return std::nullopt;
  std::string text;
  char buf[8192];
  while (text.size() <= kLimit) {
    const std::optional<std::size_t> n = file->read(buf, sizeof buf);
    if (!n) return std::string();  // cannot be read: fails to parse, as a broken one
    if (*n == 0) break;
    text.append(buf, *n);
  }
  if (text.size() > kLimit) text.clear();  // not a configuration: fails to parse
  return text;
}

namespace {

// A directory text with a separator at its end: '\\' where the text is written with them.
std::string with_separator(std::string dir) {
  if (dir.empty() || (dir.back() != '/' && dir.back() != '\\'))
    dir += dir.find('/') == std::string::npos && dir.find('\\') != std::string::npos ? '\\' : '/';
  return dir;
}

// The node's temporary directory of a WWIV 5 board, as the host makes it: the configuration's
// pattern with %n replaced by the node (WWIV_INSTANCE), absolute against the main directory;
// or else the directory of the hand-off file named on the command line.
std::optional<std::string> node_tempdir(const std::optional<std::string>& format,
                                        const std::optional<std::string>& handoff, FileSystem& fs) {
  const std::optional<std::string> instance = fs.env("WWIV_INSTANCE");
  if (format && instance) {
    const std::string dir = node_directory(*format, std::to_string(decimal16(*instance)));
    return with_separator(fs.absolute(dir));
  }
  if (handoff) {
    // The directory as the hand-off file was found on the disk, so that it names one there.
    const std::string found = fs.found_name(*handoff);
    const std::size_t slash = found.find_last_of("/\\");
    return with_separator(fs.absolute(slash == std::string::npos ? "." : found.substr(0, slash)));
  }
  return std::nullopt;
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

Expected<Record> read_user(std::uint16_t un, const Record& syscfg, FileSystem& fs) {
  const std::string path = join_dir(syscfg.text(field(kConfigrec, "datadir")), "USER.LST");
  std::unique_ptr<ReadFile> file = fs.open_host_file(path);
  if (!file) return run_failure::cannot_open(kExitUserList, path);
  const std::int16_t reclen =
      static_cast<std::int16_t>(syscfg.signed_value(field(kConfigrec, "userreclen")));
  const std::uint64_t length = file->size().value_or(0);
  const std::uint64_t records = reclen > 0 ? length / static_cast<std::uint64_t>(reclen) : 0;
  if (un >= records) return run_failure::user_list_corrupted();
  // A record longer than a userrec gives its first 1024 bytes; a shorter one leaves the rest
  // zero. A list that cannot be read there is one that cannot be opened.
  std::optional<std::vector<std::uint8_t>> image;
  if (file->seek(static_cast<std::uint64_t>(reclen) * un)) {
    image =
        read_up_to(*file, std::min<std::size_t>(static_cast<std::size_t>(reclen), kUserrec.size));
  }
  if (!image) return run_failure::cannot_open(kExitUserList, path);
  return Record(kUserrec, *image);
}

Expected<HostData> read_data(const std::optional<std::string>& handoff, FileSystem& fs) {
  const std::string chain = handoff ? *handoff : handoff_name(fs.env("WWIV_INSTANCE"));
  HostData host;
  {
    std::unique_ptr<ReadFile> file = fs.open_host_file(chain);
    if (!file) return run_failure::cannot_open(kExitHandoff, chain);
    std::optional<Handoff> h = read_handoff(*file);
    if (!h) return run_failure::cannot_open(kExitHandoff, chain);
    host.usernum = h->usernum;
    host.curspeed = std::move(h->curspeed);
    host.seconds_left = h->seconds_left;
    host.seconds_used = h->seconds_used;
  }
  return read_board_files(std::move(host), handoff, fs);
}

Expected<HostData> read_board_files(HostData host, const std::optional<std::string>& handoff,
                                    FileSystem& fs) {
  std::optional<std::string> tempdir_format;
  if (std::unique_ptr<ReadFile> file = fs.open_host_file("CONFIG.DAT")) {
    const std::optional<std::vector<std::uint8_t>> image = read_up_to(*file, kConfigrec.size);
    if (!image) return run_failure::cannot_open(kExitSystemData, "CONFIG.DAT");
    host.syscfg = Record(kConfigrec, *image);
    if (has_wwiv5_header(host.syscfg, file->size().value_or(0))) {
      host.newuserpw = &kWwiv5NewUserPassword;
      host.wwiv5 = true;
      if (const std::optional<std::string> json = read_config_json(fs))
        tempdir_format = tempdir_format_from_json(*json);
    }
  } else {
    // A WWIV 5 board as its installer leaves it keeps its configuration in config.json only.
    const std::optional<std::string> json = read_config_json(fs);
    if (!json) return run_failure::cannot_open(kExitSystemData, "CONFIG.DAT");
    Expected<JsonConfig> config = config_from_json(*json);
    if (!config) return run_failure::cannot_open(kExitSystemData, "CONFIG.DAT");
    host.syscfg = std::move(config->syscfg);
    host.newuserpw = &kWwiv5NewUserPassword;
    host.wwiv5 = true;
    tempdir_format = std::move(config->tempdir_format);
  }
  if (host.wwiv5) host.node_tempdir = node_tempdir(tempdir_format, handoff, fs);
  {
    const std::string path = join_dir(host.syscfg.text(field(kConfigrec, "datadir")), "STATUS.DAT");
    std::unique_ptr<ReadFile> file = fs.open_host_file(path);
    const std::optional<std::vector<std::uint8_t>> image =
        file ? read_up_to(*file, kStatusrec.size) : std::nullopt;
    if (!image) return run_failure::cannot_open(kExitSystemData, path);
    host.status = Record(kStatusrec, *image);
  }
  Expected<Record> user = read_user(static_cast<std::uint16_t>(host.usernum), host.syscfg, fs);
  if (!user) return user.error();
  host.thisuser = std::move(*user);
  return host;
}

}  // namespace tolvek
