// tolvek-mkboard: writes a board's CONFIG.DAT, STATUS.DAT, USER.LST and CHAIN.TXT from a
// readable description, so templates can be previewed without a caller on line.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "base/version.h"
#include "host/handoff.h"
#include "tools/board_files.h"
#include "tools/board_text.h"
#include "tools/tool_args.h"
#include "tools/whole_file.h"

namespace {
constexpr const char* kUsage =
    "usage: tolvek-mkboard DESCRIPTION DIRECTORY\n"
    "       tolvek-mkboard --keys | --help | --version\n"
    "Writes CONFIG.DAT, data/STATUS.DAT, data/USER.LST and CHAIN.TXT of the board that\n"
    "DESCRIPTION describes into DIRECTORY. --keys lists every key a description may set.\n";

void print_keys() {
  std::string_view section;
  for (const tolvek::BoardKey& k : tolvek::board_keys()) {
    if (k.section != section) {
      section = k.section;
      std::cout << (k.section == "user" ? "[user N]" : "[" + k.section + "]") << "\n";
    }
    std::printf("  %-22s %s\n", k.key.c_str(), k.takes.c_str());
  }
}

int report(const tolvek::Failure& failure) {
  return tolvek::report("tolvek-mkboard", failure);
}
}  // namespace

int main(int argc, char** argv) {
  enum : int { kKeys = tolvek::kToolOptionCodes };
  const std::vector<option> options =
      tolvek::long_options({{"keys", no_argument, nullptr, kKeys}}, false);
  opterr = 0;
  for (int code; (code = getopt_long(argc, argv, ":h", options.data(), nullptr)) != -1;) {
    if (tolvek::answer_help_or_version(code, "tolvek-mkboard", kUsage)) return 0;
    if (code == kKeys) {
      print_keys();
      return 0;
    }
    return tolvek::usage_error("tolvek-mkboard", tolvek::option_mistake(code, argv), kUsage);
  }
  if (argc - optind != 2) return tolvek::usage_error("tolvek-mkboard", "", kUsage);
  argv += optind - 1;  // the description and the directory, as argv[1] and argv[2]
  const tolvek::Expected<std::string> text = tolvek::read_whole_file(argv[1]);
  if (!text) {
    return report({tolvek::kToolTrouble,
                   "cannot read " + std::string(argv[1]) + ": " + text.error().message});
  }
  tolvek::Board board;
  // Every mistake, a line each; nothing is written then.
  tolvek::Failure mistakes = tolvek::parse_board(*text, argv[1], board);
  // A caller without a record would be a blank screen, not a board.
  if (const std::string& n = board.chain_lines[0]; !n.empty()) {
    const auto user = static_cast<std::uint16_t>(tolvek::decimal16(n));
    if (!board.users.contains(user)) {
      mistakes.code = tolvek::kToolFindings;
      mistakes.message += (mistakes.message.empty() ? "" : "\n") + std::string(argv[1]) +
                          ": [chain] usernum " + n + " has no [user " + std::to_string(user) +
                          "] section";
    }
  }
  if (mistakes) return report(mistakes);
  // The board's directory is made, but not the directories above it: a mistyped path is
  // refused, not laid out.
  const std::filesystem::path dir = argv[2];
  if (const std::filesystem::path parent = dir.parent_path();
      !parent.empty() && !std::filesystem::is_directory(parent)) {
    return report({tolvek::kToolTrouble,
                   "cannot make " + dir.string() + ": " + parent.string() + " is no directory"});
  }
  if (tolvek::Failure f = tolvek::write_board(board, dir)) return report(f);
  return tolvek::kToolDone;
}
