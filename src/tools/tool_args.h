// The command lines of tolvek-preview and tolvek-lint: the board options they share.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/board_source.h"

namespace tolvek {

// Takes a board option (--board, --dir, --chain, --user) at args[i], moving i past its value.
// False when args[i] is no board option; `error` is set when it is one but malformed.
bool take_board_option(std::span<char* const> args, std::size_t& i, BoardChoice& choice,
                       std::string& error);

// A template named on the command line, made absolute before a --dir board becomes the current
// directory; the reason when it cannot be read.
std::optional<std::string> readable_template(const std::string& name, std::string& reason);

}  // namespace tolvek
