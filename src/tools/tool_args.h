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

// Takes a board option (--board, --dir, --chain, --user, --node) at args[i], moving i past its
// value.
// False when args[i] is no board option; `error` is set when it is one but malformed.
bool take_board_option(std::span<char* const> args, std::size_t& i, BoardChoice& choice,
                       std::string& error);

// --help and --version, answered the same way by every tool: true when `arg` is one of them
// (and its text is printed to standard output).
bool answer_help_or_version(std::string_view arg, const char* program, const char* usage);

// A usage error: "PROGRAM: what", then the usage, on standard error; returns the exit status 2.
int usage_error(const char* program, const std::string& what, const char* usage);

// A template named on the command line, made absolute before a --dir board becomes the current
// directory: as given, or else within the board's directory; the reason when it cannot be read.
std::optional<std::string> readable_template(const std::string& name, std::string& reason,
                                             const std::optional<std::string>& board_dir = {});

}  // namespace tolvek
