// The file layer on the real file system: a scratch board of a few names (files, directories,
// symbolic and hard links, shared directories) made from the input, an output opened there, the
// names moved about under it as another account would, then the screen written and put in
// place or dropped. Whatever happens, nothing changes but the output, which holds the old screen
// or the whole new one, and no temporary file is left.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "platform/files.h"
#include "tools/whole_file.h"

namespace {
namespace fs = std::filesystem;

// The scratch board, made once a process; emptied before each input.
const fs::path& scratch() {
  static const fs::path dir = [] {
    char name[] = "/tmp/tolvek-files-fuzz-XXXXXX";
    const char* made = mkdtemp(name);
    return fs::path(made != nullptr ? made : "/tmp");
  }();
  return dir;
}

// The names an input may use, in the board and beside it ("../OUT" leaves it).
const char* const kNames[] = {"A", "a",   "D",   "D/A",    "D/a", "E",      "E/A",  "D/E",
                              "S", "S/A", "S/a", "../OUT", ".",   "D/../A", "E/..", "S/D/A"};
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

// Every regular file under the scratch board and beside it, by its path, with its bytes; the
// temporary file of an output being made is counted in `temporary`, not listed.
std::map<std::string, std::string> snapshot(int& temporary) {
  temporary = 0;
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(scratch(), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_symlink() || !it->is_regular_file()) continue;
    if (it->path().filename().string().find(".tolvek-") != std::string::npos) {
      ++temporary;
      continue;
    }
    files[it->path().string()] = tolvek::read_whole_file(it->path()).value_or("<unreadable>");
  }
  return files;
}

// Changes the board as the byte says: makes a file, a directory, a link or a hard link, renames
// or removes a name, or makes a directory shared.
void change(std::uint8_t op, std::uint8_t a, std::uint8_t b) {
  const fs::path board = scratch() / "board";
  const std::string x = (board / kNames[a % kNameCount]).string();
  const std::string y = (board / kNames[b % kNameCount]).string();
  switch (op % 8) {
    case 0: {
      const int fd = ::open(x.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
      if (fd >= 0) {
        [[maybe_unused]] const ssize_t w = ::write(fd, "old\r\n", 5);
        ::close(fd);
      }
      break;
    }
    case 1:
      ::mkdir(x.c_str(), 0755);
      break;
    case 2: {
      [[maybe_unused]] const int made = ::symlink(kNames[b % kNameCount], x.c_str());
      break;
    }
    case 3:
      ::link(y.c_str(), x.c_str());
      break;
    case 4:
      ::rename(x.c_str(), y.c_str());
      break;
    case 5:
      ::unlink(x.c_str());
      break;
    case 6:
      ::rmdir(x.c_str());
      break;
    case 7:
      ::chmod(x.c_str(), (b & 1) ? 01777 : 0755);
      break;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::error_code ec;
  fs::remove_all(scratch(), ec);
  fs::create_directories(scratch() / "board", ec);
  if (::chdir((scratch() / "board").c_str()) != 0) return 0;
  // Input: the output's name, the template's, then groups of three bytes; those before the
  // byte 0xFF make the board, those after it move names while the output is open.
  const std::string output = kNames[data[0] % kNameCount];
  const std::string tmpl = kNames[data[1] % kNameCount];
  const bool put_in_place = (data[2] & 1) != 0;
  std::size_t at = 3;
  for (; at + 3 <= size && data[at] != 0xFF; at += 3) change(data[at], data[at + 1], data[at + 2]);
  ++at;
  tolvek::FileSystem& files = tolvek::system_files();
  const std::unique_ptr<tolvek::ReadFile> in = files.open_read(tmpl);
  std::unique_ptr<tolvek::WriteFile> out = files.open_write(output, in.get());
  for (; at + 3 <= size; at += 3) change(data[at], data[at + 1], data[at + 2]);
  int made = 0, left = 0;
  const std::map<std::string, std::string> before = snapshot(made);
  const std::string screen = "the new screen\r\n";
  bool placed = false;
  if (out && out->write(screen.data(), screen.size()) && put_in_place) placed = out->close();
  out.reset();
  const std::map<std::string, std::string> after = snapshot(left);
  // Nothing but the output changed, and it holds the whole new screen; nothing is left beside.
  if (left != 0 || made > 1) __builtin_trap();
  int changed = 0;
  for (const auto& [path, bytes] : after) {
    const auto old = before.find(path);
    if (old != before.end() && old->second == bytes) continue;
    if (!placed || bytes != screen) __builtin_trap();
    ++changed;
  }
  for (const auto& [path, bytes] : before) {
    if (after.find(path) == after.end()) __builtin_trap();  // nothing went away
  }
  if (changed > 1) __builtin_trap();
  return 0;
}
