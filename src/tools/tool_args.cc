#include "tools/tool_args.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/version.h"

namespace tolvek {

bool take_board_option(std::span<char* const> args, std::size_t& i, BoardChoice& choice,
                       std::string& error) {
  const std::string_view arg = args[i];
  if (arg != "--board" && arg != "--dir" && arg != "--chain" && arg != "--user") return false;
  if (i + 1 >= args.size()) {
    error = std::string(arg) + " needs a value";
    return true;
  }
  const std::string value = args[++i];
  if (arg == "--board") choice.description = value;
  if (arg == "--dir") choice.dir = value;
  if (arg == "--chain") choice.chain = value;
  if (arg == "--user") {
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || n > 65535) {
      error = "--user takes a user number, not \"" + value + "\"";
      return true;
    }
    choice.user = n;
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

std::optional<std::string> readable_template(const std::string& name, std::string& reason) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(name, ec);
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
