// tolvek-lint: the traps of templates, found before callers meet them. One warning a finding
// on standard error, as compilers write them, so that editors can jump to each.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/files.h"
#include "tools/lint.h"
#include "tools/tool_args.h"

namespace {
// Serves both usage errors and --help. The "(80)" is typed by hand and repeats the default of
// LintOptions::width, so the two must change together.
constexpr const char* kUsage =
    "usage: tolvek-lint [--board DESCRIPTION | --dir BOARDDIR [--chain FILE | --node N]]\n"
    "                   [--user N] [--speed TEXT] [--width N] [--vt] [--format] [--ansi]\n"
    "                   [--quiet]\n"
    "                   TEMPLATE...\n"
    "Reports what in the templates will not show as written: names that are no macro, macros\n"
    "that the scanning rule misses, second occurrences on a line, macros cut at the\n"
    "159-character boundary, drive macros without their capital text, macros without their\n"
    "closing '%'; with a board, lines the expansion pushes past the edge of a caller's screen\n"
    "of --width columns (80), cursor moves it pushes past it, lines that fill a row and so\n"
    "leave a blank one: laid out as SyncTERM and ANSI.SYS lay them out (--vt: as VT terminals\n"
    "do). Bytes the caller does not see as characters, a SAUCE record without its Ctrl-Z. Exit\n"
    "status 1 with findings, 0 without, 2 on a usage or read error. --format checks formatted\n"
    "templates (tolvek /F): names that are no macro and formats that are malformed. --ansi\n"
    "checks templates the chain shows with /A: colour codes typed as text (^C1), heart\n"
    "codes that take an escape with them, and the host's own language: what only the host\n"
    "knows (|@W), what stays as written (an unknown attribute, an unclosed |{), a byte 0x0F.\n";

// What it returns is main's exit status, so a caller in main can report and leave in one
// statement.
int usage(const std::string& what) {
  return tolvek::usage_error("tolvek-lint", what, kUsage);
}
}  // namespace

int main(int argc, char** argv) {
  using namespace tolvek;
  BoardChoice choice;
  LintOptions options;
  bool quiet = false;
  // Numbered on from kToolOptionCodes so that the loop below can tell these options from the
  // shared ones by their code alone.
  enum : int { kFormat = kToolOptionCodes, kQuiet, kWidth, kAnsi, kVt };
  const std::vector<option> long_opts = long_options(
      {
          {"format", no_argument, nullptr, kFormat},
          {"ansi", no_argument, nullptr, kAnsi},
          {"quiet", no_argument, nullptr, kQuiet},
          {"width", required_argument, nullptr, kWidth},
          {"vt", no_argument, nullptr, kVt},
      },
      true);
  // getopt's own messages are turned off because option_mistake words them. The leading ':' in
  // ":h" makes a missing argument come back as ':' instead of '?', which keeps the two mistakes
  // apart.
  opterr = 0;
  for (int code; (code = getopt_long(argc, argv, ":h", long_opts.data(), nullptr)) != -1;) {
    if (is_board_option(code)) {
      if (Failure f = take_board_option(code, optarg, choice)) return usage(f.message);
    } else if (answer_help_or_version(code, "tolvek-lint", kUsage)) {
      return 0;
    } else if (code == kFormat) {
      options.formatted = true;
    } else if (code == kAnsi) {
      options.colour = true;
    } else if (code == kQuiet) {
      quiet = true;
    } else if (code == kVt) {
      options.vt = true;
    } else if (code == kWidth) {
      // sscanf writes straight into the options, so the default width stands when --width is not
      // given. Zero is refused like text without a number.
      if (std::sscanf(optarg, "%zu", &options.width) != 1 || options.width == 0)
        return usage("--width takes a number of columns");
    } else {
      return usage(option_mistake(code, argv));
    }
  }
  const std::vector<std::string> names(argv + optind, argv + argc);
  if (names.empty()) return usage("no template");
  // Filled only after all options are read, since --dir may follow a template's name. paths[t]
  // belongs to names[t], and a name that cannot be resolved ends the run before any template is
  // checked.
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    const Expected<std::string> path = readable_template(name, choice.dir);
    if (!path) return report("tolvek-lint", path.error());
    paths.push_back(*path);
  }
  // Declared out here, not inside the if below, because options.board points into `board` until
  // the last call of lint.
  std::optional<Expected<HostData>> host;
  SystemDisks disks(system_files());
  std::optional<ValueContext> board;
  // Without a description or a directory, options.board stays null and no line widths are checked,
  // whatever --width says.
  if (choice.description || choice.dir) {
    host.emplace(load_board(choice));
    if (!*host) return report("tolvek-lint", host->error());
    board.emplace(ValueContext{**host, system_clock(), disks});
    options.board = &*board;
  }
  std::size_t count = 0;
  for (std::size_t t = 0; t < paths.size(); ++t) {
    std::unique_ptr<ReadFile> in = system_files().open_read(paths[t]);
    if (!in) {
      std::fprintf(stderr, "tolvek-lint: %s: cannot be opened\n", names[t].c_str());
      return 2;
    }
    const Linted linted = lint(*in, options);
    // Printed before read_failed is looked at, so the findings from the part that was read still
    // appear ahead of the error.
    for (const Finding& f : linted.findings) {
      ++count;
      if (!quiet)
        std::fprintf(stderr, "%s:%zu:%zu: warning: %s\n", names[t].c_str(), f.line, f.column,
                     f.text.c_str());
    }
    // A read error outranks findings: the status is 2 even if warnings were counted, and the
    // --quiet total is not printed.
    if (linted.read_failed) {
      std::fprintf(stderr, "tolvek-lint: %s: cannot be read\n", names[t].c_str());
      return 2;
    }
  }
  if (quiet) std::fprintf(stderr, "%zu warning%s\n", count, count == 1 ? "" : "s");
  // The count itself would not do as a status: 2 findings would look like an error, and 256 would
  // reach a POSIX shell as 0.
  return count > 0 ? 1 : 0;
}
