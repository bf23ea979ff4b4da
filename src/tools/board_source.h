// Where tolvek-preview and tolvek-lint take a board from: a description (as tolvek-mkboard
// reads), a real board's main directory read as tolvek reads it, or the sample board built in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/exit_status.h"
#include "host/host_data.h"

namespace tolvek {

struct BoardChoice {
  std::optional<std::string> description;  // --board
  std::optional<std::string> dir;          // --dir
  std::optional<std::string> chain;        // --chain, within --dir
  std::optional<unsigned> user;            // --user
  std::optional<unsigned> node;            // --node, on a WWIV 5 board (1 by default)
  std::optional<std::string> speed;        // --speed: the connect speed, line 20 of the hand-off
};

// The connect speed the host writes into the hand-off file for a caller at the local console.
inline constexpr std::string_view kLocalSpeed = "KB";

// Loads the board. A --dir board becomes the current directory, as for a chain; without
// --chain, a WWIV 5 board (config.json) gives its node's hand-off file as the host writes it
// (tempdir_format, e/N/temp/chain.txt), for the node of --node (1 by default), and the node's
// temporary directory to %TEMPDIR%. With nobody on line that file is not there (the host writes
// it for a call and empties the directory at log-off): the caller is then user --user (1) of
// USER.LST, at --speed (kLocalSpeed), on node --node, and the rest comes from the board's files.
// --speed stands in for the hand-off file's speed on every board. A failure says "FILE:
// reason", with the exit status 1 for a description with mistakes or a user it lacks, 2 for a
// file that cannot be read.
Expected<HostData> load_board(const BoardChoice& choice);

// The sample board's description (examples/board/board.txt), built into the programs.
std::string_view sample_board_description();

}  // namespace tolvek
