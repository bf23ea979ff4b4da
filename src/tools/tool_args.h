// The command lines of tolvek-preview and tolvek-lint: the board options they share.
#pragma once

#include <getopt.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit_status.h"
#include "tools/board_source.h"

namespace tolvek {

// The command lines of the tools are read with getopt_long: --opt value and --opt=value, "--"
// before names that begin with '-', -h for --help. Each tool's own options take codes from
// kToolOptionCodes on; the board options and --help/--version come from here.
inline constexpr int kToolOptionCodes = 0x200;
inline constexpr int kVersionCode = 0x1FF;

// The tool's own long options, then the board options (--board, --dir, --chain, --user,
// --node, --speed) where `board`, then --help and --version, and the terminator.
std::vector<option> long_options(std::initializer_list<option> own, bool board);

// Whether getopt_long's `code` is a board option, and taking it with its value: fails with a
// usage mistake when it is malformed.
bool is_board_option(int code);
Failure take_board_option(int code, const char* value, BoardChoice& choice);

// What getopt_long's '?' (an unknown option) or ':' (a value missing) says, for usage_error.
std::string option_mistake(int code, char* const* argv);

// --help (-h) and --version, answered the same way by every tool: true when getopt_long's
// `code` is one of them (and its text is printed to standard output).
bool answer_help_or_version(int code, const char* program, const char* usage);

// A usage error: "PROGRAM: what", then the usage, on standard error; returns the exit status 2.
int usage_error(const char* program, const std::string& what, const char* usage);

// A failure as every tool reports it: each line of its message after "PROGRAM: " on standard
// error; returns its exit status.
int report(const char* program, const Failure& failure);

// A template named on the command line, made absolute before a --dir board becomes the current
// directory: as given, or else within the board's directory; "NAME: reason" when it cannot be
// read.
Expected<std::string> readable_template(const std::string& name,
                                        const std::optional<std::string>& board_dir = {});

}  // namespace tolvek
