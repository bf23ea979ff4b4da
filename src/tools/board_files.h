// Writes a described board into a directory: CONFIG.DAT and CHAIN.TXT there, STATUS.DAT and
// USER.LST in its data directory (taken relative to the board's directory).
#pragma once

#include <filesystem>
#include <string>

#include "tools/board_text.h"

namespace tolvek {

Failure write_board(const Board& board, const std::filesystem::path& dir);

}  // namespace tolvek
