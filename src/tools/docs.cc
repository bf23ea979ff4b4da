// tolvek-docs: writes the macro reference from the macro table, with examples from a board
// description. Used by the build for the manual page and for docs/MACROS.md.
//   tolvek-docs markdown|roff BOARD.TXT [TEMPLATE [OUTPUT]]
// With TEMPLATE, the table replaces the line "@MACROS@" of that file.
#include <fstream>
#include <iostream>

#include "tools/board_text.h"
#include "tools/macro_reference.h"
#include "tools/tool_args.h"
#include "tools/whole_file.h"

namespace {
constexpr const char* kUsage = "usage: tolvek-docs markdown|roff BOARD.TXT [TEMPLATE [OUTPUT]]\n";

// A file that cannot be read or written (2), or a description or template with mistakes (1).
int fail(const std::string& what, int code = tolvek::kToolTrouble) {
  return tolvek::report("tolvek-docs", {code, what});
}
}  // namespace

int main(int argc, char** argv) {
  const std::vector<option> options = tolvek::long_options({}, false);
  opterr = 0;
  for (int code; (code = getopt_long(argc, argv, ":h", options.data(), nullptr)) != -1;) {
    if (tolvek::answer_help_or_version(code, "tolvek-docs", kUsage)) return 0;
    return tolvek::usage_error("tolvek-docs", tolvek::option_mistake(code, argv), kUsage);
  }
  argv += optind - 1;  // the words after the options, from argv[1] on
  argc -= optind - 1;
  if (argc < 3 || (std::string(argv[1]) != "markdown" && std::string(argv[1]) != "roff"))
    return tolvek::usage_error("tolvek-docs", "", kUsage);
  const tolvek::Expected<std::string> description = tolvek::read_whole_file(argv[2]);
  if (!description) return fail("cannot read " + std::string(argv[2]));
  tolvek::Board board;
  if (tolvek::Failure mistakes = tolvek::parse_board(*description, argv[2], board))
    return tolvek::report("tolvek-docs", mistakes);
  const tolvek::HostData host = tolvek::host_data(board);
  const auto format = std::string(argv[1]) == "roff" ? tolvek::ReferenceFormat::roff
                                                     : tolvek::ReferenceFormat::markdown;
  std::string text = tolvek::macro_reference(host, format);
  if (argc >= 4) {
    std::string tmpl = tolvek::read_whole_file(argv[3]).value_or("");
    if (tmpl.empty()) return fail("cannot read " + std::string(argv[3]));
    const std::size_t at = tmpl.find("@MACROS@\n");
    if (at == std::string::npos)
      return fail("no @MACROS@ line in " + std::string(argv[3]), tolvek::kToolFindings);
    text = tmpl.replace(at, 9, text);
  }
  if (argc >= 5) {
    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return fail("cannot write " + std::string(argv[4]));
    return tolvek::kToolDone;
  }
  std::cout << text;
  return std::cout.flush() ? tolvek::kToolDone : fail("cannot write standard output");
}
