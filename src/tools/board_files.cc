/*
 * Makes the directories a board's configuration names under one root, then writes the board's
 * records and images there, stopping at the first step that fails and handing its Failure back.
 */
#include "tools/board_files.h"

#include <fstream>
#include <system_error>

#include "host/read_data.h"

namespace tolvek {

namespace {
Failure write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  // The error code is not looked at here: without the directory the open below fails, and the test
  // after close() reports it.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the stream's state
  // tested next.
  out.close();
  if (!out) return {kToolTrouble, "cannot write " + path.string()};
  return {};
}

std::string_view image(const Record& rec) {
  return {reinterpret_cast<const char*>(rec.bytes().data()), rec.bytes().size()};
}

// A directory of the configuration, with '/' for the separators DOS boards write as '\\'.
std::string directory_of(const Board& board, const Field& f) {
  std::string d(board.syscfg.text(f));
  for (char& c : d) {
    if (c == '\\') c = '/';
  }
  return d;
}
}  // namespace

Failure write_board(const Board& board, const std::filesystem::path& dir) {
  const std::filesystem::path data = dir / directory_of(board, field(kConfigrec, "datadir"));
  // Every relative directory the configuration names, so that every run mode works at once.
  for (const char* name : {"msgsdir", "gfilesdir", "datadir", "dloadsdir", "tempdir"}) {
    const std::string d = directory_of(board, *find_field(kConfigrec, name));
    if (d.empty() || d.front() == '/' || d.find(':') != std::string::npos) continue;
    std::error_code ec;
    std::filesystem::create_directories(dir / d, ec);
    if (ec) return {kToolTrouble, "cannot make " + (dir / d).string() + ": " + ec.message()};
  }
  if (Failure f = write_file(dir / "CONFIG.DAT", image(board.syscfg))) return f;
  if (Failure f = write_file(data / "STATUS.DAT", image(board.status))) return f;
  if (Failure f = write_file(data / "USER.LST", user_list_image(board))) return f;
  return write_file(dir / "CHAIN.TXT", chain_image(board));
}

}  // namespace tolvek
