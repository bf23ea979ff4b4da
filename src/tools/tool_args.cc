/*
 * Holds what the tools' command lines share: the getopt_long table, the board options taken into a
 * BoardChoice, the wording of mistakes, the answers to --help and --version, and the printing of
 * failures. A tool builds its table with long_options, then hands the codes getopt_long returns to
 * these functions. They return a result or an exit status and do not end the program themselves.
 */
#include "tools/tool_args.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/version.h"

namespace tolvek {

namespace {
// is_board_option tests the range from first to last, so a new code belongs between them. They lie
// above the character codes that short options use, and below kVersionCode.
enum BoardCode : int { kBoardCode = 0x100, kDirCode, kChainCode, kUserCode, kNodeCode, kSpeedCode };
}  // namespace

std::vector<option> long_options(std::initializer_list<option> own, bool board) {
  std::vector<option> all(own);
  if (board) {
    all.push_back({"board", required_argument, nullptr, kBoardCode});
    all.push_back({"dir", required_argument, nullptr, kDirCode});
    all.push_back({"chain", required_argument, nullptr, kChainCode});
    all.push_back({"user", required_argument, nullptr, kUserCode});
    all.push_back({"node", required_argument, nullptr, kNodeCode});
    all.push_back({"speed", required_argument, nullptr, kSpeedCode});
  }
  all.push_back({"help", no_argument, nullptr, 'h'});
  all.push_back({"version", no_argument, nullptr, kVersionCode});
  all.push_back({nullptr, 0, nullptr, 0});
  return all;
}

bool is_board_option(int code) {
  return code >= kBoardCode && code <= kSpeedCode;
}

Failure take_board_option(int code, const char* value, BoardChoice& choice) {
  const std::string v = value != nullptr ? value : "";
  if (code == kBoardCode) choice.description = v;
  if (code == kDirCode) choice.dir = v;
  if (code == kChainCode) choice.chain = v;
  if (code == kSpeedCode) {
    // The hand-off file's line holds at most 79 characters.
    if (v.size() > 79 || v.find_first_of("\r\n") != std::string::npos)
      return {kToolTrouble, "--speed takes a line of at most 79 characters"};
    choice.speed = v;
  }
  if (code == kUserCode || code == kNodeCode) {
    unsigned n = 0;
    // from_chars takes no leading space or plus sign; comparing end rejects "12x", and an empty
    // value is an error. 0 passes for --user but not for --node.
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    const bool user = code == kUserCode;
    if (ec != std::errc() || end != v.data() + v.size() || n > 65535 || (!user && n == 0)) {
      return {kToolTrouble, user ? "--user takes a user number, not \"" + v + "\""
                                 : "--node takes a node number from 1, not \"" + v + "\""};
    }
    (user ? choice.user : choice.node) = n;
  }
  // Tested after each option, so the clash is found in either order.
  if (choice.description && choice.dir)
    return {kToolTrouble, "--board and --dir do not go together"};
  return {};
}

std::string option_mistake(int code, char* const* argv) {
  // Needs optind as getopt_long left it, so this must run before the next call.
  const std::string arg = argv[optind - 1];
  if (code == ':') return arg + " needs a value";
  if (optopt != 0 && !arg.starts_with("--"))
    return std::string("unknown option -") + static_cast<char>(optopt);
  return "unknown option " + arg.substr(0, arg.find('='));
}

bool answer_help_or_version(int code, const char* program, const char* usage) {
  if (code == 'h') {
    std::fputs(usage, stdout);
    return true;
  }
  if (code == kVersionCode) {
    std::printf("%s %s\n", program, std::string(kVersionNumber).c_str());
    return true;
  }
  return false;
}

int usage_error(const char* program, const std::string& what, const char* usage) {
  if (!what.empty()) std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::fputs(usage, stderr);
  return kToolTrouble;
}

int report(const char* program, const Failure& failure) {
  const std::string& what = failure.message;
  // The test is <= so that an empty message still prints one line.
  for (std::size_t at = 0; at <= what.size();) {
    const std::size_t nl = std::min(what.find('\n', at), what.size());
    std::fprintf(stderr, "%s: %.*s\n", program, static_cast<int>(nl - at), what.data() + at);
    at = nl + 1;
  }
  return failure.code;
}

Expected<std::string> readable_template(const std::string& name,
                                        const std::optional<std::string>& board_dir) {
  const auto failure = [&name](int error) {
    return Failure{kToolTrouble, name + ": " + std::strerror(error)};
  };
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(name, ec);
  // A template of the board's, named as the board names it (gfiles/welcome.inp).
  if (board_dir && std::filesystem::path(name).is_relative() &&
      !std::filesystem::exists(path, ec)) {
    // The board's directory is the second choice: a file found from the current directory wins,
    // and path stays there when neither exists.
    const std::filesystem::path in_board = std::filesystem::absolute(*board_dir, ec) / name;
    if (std::filesystem::exists(in_board, ec)) path = in_board;
  }
  // A directory is turned down here, since on POSIX systems fopen can open one for reading and the
  // failure would come at the first read.
  if (ec || std::filesystem::is_directory(path, ec)) return failure(ec ? ec.value() : EISDIR);
  std::FILE* f = std::fopen(path.string().c_str(), "rb");
  if (f == nullptr) return failure(errno);
  std::fclose(f);
  return path.string();
}

}  // namespace tolvek
