// A board described in readable text, turned into the host's files: CONFIG.DAT, STATUS.DAT,
// USER.LST and CHAIN.TXT. tolvek-mkboard writes previews from it, and the tests their boards.
//
//   # a comment
//   [config]
//   systemname = Sample BBS
//   datadir = data/
//   [status]
//   users = 2
//   [user 1]
//   name = JOHN SMITH
//   note = "  blanks kept inside quotes, \x41 is a byte"
//   [chain]
//   usernum = 1
//   curspeed = 38400
//
// Keys are the record's field names (and the bit members of a user record). Numbers are decimal
// or 0x hexadecimal; floats as C writes them. [chain] takes usernum, curspeed and line2 to
// line19 for the other lines of the hand-off file.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit_status.h"
#include "host/host_data.h"
#include "host/records.h"

namespace tolvek {

struct Board {
  Record syscfg{kConfigrec};
  Record status{kStatusrec};
  std::map<unsigned, Record> users;         // by user number
  std::array<std::string, 20> chain_lines;  // the hand-off file, line 1 to 20
};

// Fills `board` from a description; fails with its mistakes, a line each ("file:line: key: what
// is wrong").
Failure parse_board(std::string_view text, std::string_view filename, Board& board);

// Sets one field (or bit member) from its text; fails with what is wrong.
Failure set_field(Record& rec, std::string_view key, std::string_view value);

// A key that a description may set: its section ("config", "status", "user", "chain"), name,
// and what it takes ("text, at most 50 characters", "0 to 65535" ...).
struct BoardKey {
  std::string section, key, takes;
};
std::vector<BoardKey> board_keys();

// The host data of the board, with the user its hand-off file names as the caller.
HostData host_data(const Board& board);

// The file images.
std::string user_list_image(const Board& board);  // records of userreclen bytes, 0 to the last
std::string chain_image(const Board& board);      // LF line ends

}  // namespace tolvek
