// tolvek-preview: a template's screen as the caller would see it, on standard output or as a
// picture, written by the chain's own engine and value code. Nothing is written anywhere else.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "expand/engine.h"
#include "expand/process_file.h"
#include "host/screen_data.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/platform.h"
#include "platform/timer.h"
#include "render/colour_codes.h"
#include "render/host_language.h"
#include "tools/cp437.h"
#include "tools/sauce.h"
#include "tools/terminal.h"
#include "tools/tool_args.h"
#include "tools/whole_file.h"
#if defined(TOLVEK_PNG)
#include "tools/screen_picture.h"
#endif

namespace {
constexpr const char* kUsage =
    "usage: tolvek-preview [--board DESCRIPTION | --dir BOARDDIR [--chain FILE | --node N]]\n"
    "                      [--user N] [--speed TEXT] [--at \"YYYY-MM-DD HH:MM:SS\"]\n"
    "                      [--utf8] [--columns N] [--ice] [--vt] [--format] TEMPLATE\n"
    "       tolvek-preview [board options] [--at ...] [--format] --raw TEMPLATE\n"
#if defined(TOLVEK_PNG)
    "       tolvek-preview [board options] [--at ...] [--format] --png FILE [--columns N]\n"
    "                      [--ice] [--vt] TEMPLATE\n"
#endif
    "Writes the screen a template gives the caller to standard output. The board is a\n"
    "tolvek-mkboard description, a board's main directory (--chain names its hand-off file\n"
    "there; on a WWIV 5 board, that of node --node, 1 by default; the template is looked for\n"
    "there too), or else the sample board. With nobody on line the caller is user --user (1)\n"
    "at --speed (KB, a local logon). WWIV colour codes are shown in the caller's\n"
    "colours, as tolvek /A shows them, and laid out as the caller's terminal lays them out:\n"
    "--columns wide (80, or the width of the template's SAUCE record), the cursor on the next\n"
    "row as soon as the last column is written (SyncTERM and ANSI.SYS; --vt: only when the next\n"
    "character comes, as VT terminals do), every row written out in full. --ice shows the\n"
    "blink bit as a bright background (as the SAUCE record says, without it). --at fixes the\n"
    "clock; code page 437 becomes UTF-8 on a terminal or with --utf8; --raw writes the board's\n"
    "own bytes, colour codes as they stand. --format expands a formatted template, as tolvek\n"
    "/F does.\n"
#if defined(TOLVEK_PNG)
    "--png draws the screen into FILE instead, a PNG in the VGA font and colours: columns of\n"
    "8 pixels, 16 pixels a row.\n"
#endif
    ;

// The clock stopped at one moment.
class FixedClock final : public tolvek::Clock {
 public:
  FixedClock(tolvek::CalendarDate day, double seconds) : day_(day), seconds_(seconds) {}
  tolvek::TimerReading read_timer() override { return tolvek::reading_at(seconds_); }
  tolvek::CalendarDate today() override { return day_; }

 private:
  tolvek::CalendarDate day_;
  double seconds_;
};

// A real moment: the calendar checks the day (no 31 February, 29 February only in leap years).
std::optional<FixedClock> parse_moment(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &rest) !=
          6 ||
      y < 1 || mo < 1 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
    return std::nullopt;
  const std::chrono::year_month_day day{std::chrono::year{y},
                                        std::chrono::month{static_cast<unsigned>(mo)},
                                        std::chrono::day{static_cast<unsigned>(d)}};
  if (!day.ok()) return std::nullopt;
  return FixedClock({y, mo, d}, h * 3600.0 + mi * 60.0 + s + 0.5);
}

// Standard output, the bytes as they are.
class ScreenOutput final : public tolvek::WriteFile {
 public:
  ScreenOutput() { tolvek::prepare_standard_output(); }
  bool write(const char* data, std::size_t n) override {
    return std::fwrite(data, 1, n, stdout) == n;
  }
  bool close() override { return std::fflush(stdout) == 0 && !std::ferror(stdout); }
};

// A file that cannot be read or written, as every tool reports it: exit status 2.
int fail(const std::string& what) {
  return tolvek::report("tolvek-preview", {tolvek::kToolTrouble, what});
}

int usage(const std::string& what) {
  return tolvek::usage_error("tolvek-preview", what, kUsage);
}

// An output kept in memory.
class MemoryOutput final : public tolvek::WriteFile {
 public:
  explicit MemoryOutput(std::string& bytes) : bytes_(bytes) {}
  bool write(const char* data, std::size_t n) override {
    bytes_.append(data, n);
    return true;
  }
  bool close() override { return true; }

 private:
  std::string& bytes_;
};

#if defined(TOLVEK_PNG)
// Draws the grid into `file`, replaced whole or not at all: its rows, each exactly as wide as
// the screen, laid out by the drawing's own wrap, so that each cell lands where it stands.
int write_picture(const std::vector<tolvek::Row>& grid, const tolvek::PictureOptions& options,
                  const std::string& file) {
  const tolvek::Expected<std::string> png = tolvek::screen_png(
      tolvek::grid_rows(grid, static_cast<std::size_t>(options.columns)), options);
  if (!png) return fail(file + ": cannot be drawn: " + png.error().message);
  errno = 0;
  std::unique_ptr<tolvek::WriteFile> out = tolvek::system_files().open_write(file, nullptr);
  if (!out || !out->write(png->data(), png->size()) || !out->close()) {
    const int why = errno;
    out.reset();  // an unfinished picture is dropped
    return fail(file + ": cannot be written" +
                (why != 0 ? std::string(": ") + std::strerror(why) : ""));
  }
  return tolvek::kToolDone;
}
#endif
}  // namespace

int main(int argc, char** argv) {
  using namespace tolvek;
  install_ending_signal_handlers();  // a picture being made is removed when a signal ends it
  BoardChoice choice;
  std::optional<FixedClock> fixed;
  std::optional<bool> utf8;
  bool raw = false;
  std::optional<std::string> name;
  bool formatted = false;
  std::optional<std::string> picture;
  std::optional<int> columns;
  std::optional<bool> ice;
  bool vt = false;
  enum : int { kAt = kToolOptionCodes, kFormat, kUtf8, kRaw, kPng, kColumns, kIce, kVt };
  const std::vector<option> options = long_options(
      {
        {"at", required_argument, nullptr, kAt}, {"format", no_argument, nullptr, kFormat},
            {"utf8", no_argument, nullptr, kUtf8}, {"raw", no_argument, nullptr, kRaw},
#if defined(TOLVEK_PNG)
            {"png", required_argument, nullptr, kPng},
#endif
            {"columns", required_argument, nullptr, kColumns}, {"ice", no_argument, nullptr, kIce},
            {"vt", no_argument, nullptr, kVt},
      },
      true);
  opterr = 0;
  for (int code; (code = getopt_long(argc, argv, ":h", options.data(), nullptr)) != -1;) {
    if (is_board_option(code)) {
      if (Failure f = take_board_option(code, optarg, choice)) return usage(f.message);
    } else if (answer_help_or_version(code, "tolvek-preview", kUsage)) {
      return 0;
    } else if (code == kAt) {
      if (!(fixed = parse_moment(optarg))) return usage("--at takes \"YYYY-MM-DD HH:MM:SS\"");
    } else if (code == kFormat) {
      formatted = true;
#if defined(TOLVEK_PNG)
    } else if (code == kPng) {
      if (optarg[0] == '\0') return usage("--png takes a file name");
      picture = optarg;
#endif
    } else if (code == kColumns) {
      int n = 0;
      char rest = 0;
      if (std::sscanf(optarg, "%d%c", &n, &rest) != 1 || n < 1 || n > 1000)
        return usage("--columns takes a number of columns from 1 to 1000");
      columns = n;
    } else if (code == kIce) {
      ice = true;
    } else if (code == kVt) {
      vt = true;
    } else if (code == kUtf8 || code == kRaw) {
      utf8 = code == kUtf8;
      raw = code == kRaw;
    } else {
      return usage(code == ':' && std::string(argv[optind - 1]) == "--png"
                       ? "--png takes a file name"
                       : option_mistake(code, argv));
    }
  }
  if (optind + 1 < argc)
    return usage("one template at a time, not " + std::string(argv[optind + 1]));
  if (optind < argc) name = argv[optind];
  if (!name) return usage("no template");
  if (picture && utf8) return usage("--raw and --utf8 do not go with --png");
  if (raw && (columns || ice || vt)) return usage("--columns, --ice and --vt do not go with --raw");
  const Expected<std::string> path = readable_template(*name, choice.dir);
  if (!path) return report("tolvek-preview", path.error());
  // A board description's mistakes are findings (1), a file that cannot be read is 2.
  const Expected<HostData> host = load_board(choice);
  if (!host) return report("tolvek-preview", host.error());
  std::unique_ptr<ReadFile> in = system_files().open_read(*path);
  if (!in) return fail(*name + ": cannot be opened");
  Clock& clock = fixed ? static_cast<Clock&>(*fixed) : system_clock();
  SystemDisks disks(system_files());
  Expander expander(ValueContext{*host, clock, disks});
  expander.set_formatted(formatted);
  if (raw) {
    // The board's own bytes, as the chain writes them without /A.
    ScreenOutput screen;
    FileSink out(screen);
    const Expansion e = expand_text(*in, out, expander);
    if (e == Expansion::read_failed) return fail(*name + ": cannot be read");
    if (e != Expansion::done || !out.close())
      return fail("standard output: " + std::string(std::strerror(errno)));
    return kToolDone;
  }
  // The screen as the caller receives it: colour codes in the previewed caller's colours.
  std::string screen;
  MemoryOutput memory(screen);
  // A board's main directory has the files the host's language reads beyond the records.
  ScreenData screen_data = read_screen_data(*host, choice.dir ? &system_files() : nullptr);
  if (choice.node) screen_data.node = static_cast<int>(*choice.node);
  const CallerColours colours = caller_colours(*host);
  const HostLanguage language(ValueContext{*host, clock, disks}, screen_data, colours.ansi);
  ColourStage coloured(memory, colours, &language);
  if (expand_text(*in, coloured, expander) != Expansion::done || !coloured.close())
    return fail(*name + ": cannot be read");
  // Its width and colours as its SAUCE record gives them, where no option says otherwise.
  std::optional<Sauce> sauce;
  if (!columns || !ice) {
    if (const Expected<std::string> whole = read_whole_file(*path)) sauce = read_sauce(*whole);
  }
  if (!columns && sauce && sauce->columns > 0 && sauce->columns <= 1000)
    columns = static_cast<int>(sauce->columns);
  if (!ice) ice = sauce && sauce->ice;
  const std::vector<Row> grid = terminal_grid(
      screen,
      {static_cast<std::size_t>(columns.value_or(80)), 25, vt ? WrapRule::vt : WrapRule::dos});
#if defined(TOLVEK_PNG)
  if (picture) return write_picture(grid, {columns.value_or(80), *ice}, *picture);
#endif
  const AnsiTerminal terminal = ansi_terminal();
  if (terminal == AnsiTerminal::cannot) {
    std::fputs(
        "tolvek-preview: this console shows no ANSI colours (its virtual-terminal "
        "processing cannot be turned on): the escape sequences show as text\n",
        stderr);
  }
  // Every row as it stands on the caller's screen.
  const std::string text = grid_text(grid, {utf8.value_or(terminal == AnsiTerminal::shows), *ice});
  prepare_standard_output();
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return fail("standard output: " + std::string(std::strerror(errno)));
  return kToolDone;
}
