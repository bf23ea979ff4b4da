#include "tools/tool_args.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/version.h"

namespace tolvek {

bool take_board_option(std::span<char* const> args, std::size_t& i, BoardChoice& choice,
                       std::string& error) {
  const std::string_view arg = args[i];
  if (arg != "--board" && arg != "--dir" && arg != "--chain" && arg != "--user" &&
      arg != "--node")
    return false;
  if (i + 1 >= args.size()) {
    error = std::string(arg) + " needs a value";
    return true;
  }
  const std::string value = args[++i];
  if (arg == "--board") choice.description = value;
  if (arg == "--dir") choice.dir = value;
  if (arg == "--chain") choice.chain = value;
  if (arg == "--user" || arg == "--node") {
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    const bool user = arg == "--user";
    if (ec != std::errc() || end != value.data() + value.size() || n > 65535 || (!user && n == 0)) {
      error = user ? "--user takes a user number, not \"" + value + "\""
                   : "--node takes a node number from 1, not \"" + value + "\"";
      return true;
    }
    (user ? choice.user : choice.node) = n;
  }
  if (choice.description && choice.dir) error = "--board and --dir do not go together";
  return true;
}

bool answer_help_or_version(std::string_view arg, const char* program, const char* usage) {
  if (arg == "--help") {
    std::fputs(usage, stdout);
    return true;
  }
  if (arg == "--version") {
    std::printf("%s %s\n", program, std::string(kVersionNumber).c_str());
    return true;
  }
  return false;
}

int usage_error(const char* program, const std::string& what, const char* usage) {
  if (!what.empty()) std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::fputs(usage, stderr);
  return 2;
}

std::optional<std::string> readable_template(const std::string& name, std::string& reason,
                                             const std::optional<std::string>& board_dir) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(name, ec);
  // A template of the board's, named as the board names it (gfiles/welcome.inp).
  if (board_dir && std::filesystem::path(name).is_relative() &&
      !std::filesystem::exists(path, ec)) {
    const std::filesystem::path in_board = std::filesystem::absolute(*board_dir, ec) / name;
    if (std::filesystem::exists(in_board, ec)) path = in_board;
  }
  if (ec || std::filesystem::is_directory(path, ec)) {
    reason = std::strerror(ec ? ec.value() : EISDIR);
    return std::nullopt;
  }
  std::FILE* f = std::fopen(path.string().c_str(), "rb");
  if (f == nullptr) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  std::fclose(f);
  return path.string();
}

}  // namespace tolvek
