// tolvek-preview: a template's screen as the caller would see it, on standard output or as a
// picture, written by the chain's own engine and value code. Nothing is written anywhere else.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "expand/engine.h"
#include "expand/process_file.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/platform.h"
#include "platform/timer.h"
#include "render/colour_codes.h"
#include "tools/cp437.h"
#include "tools/tool_args.h"
#if defined(TOLVEK_PNG)
#include "tools/screen_picture.h"
#endif

namespace {
constexpr const char* kUsage =
    "usage: tolvek-preview [--board DESCRIPTION | --dir BOARDDIR [--chain FILE | --node N]]\n"
    "                      [--user N] [--speed TEXT] [--at \"YYYY-MM-DD HH:MM:SS\"]\n"
    "                      [--utf8 | --raw] [--format] TEMPLATE\n"
#if defined(TOLVEK_PNG)
    "       tolvek-preview [board options] [--at ...] [--format] --png FILE [--columns N]\n"
    "                      [--ice] TEMPLATE\n"
#endif
    "Writes the screen a template gives the caller to standard output. The board is a\n"
    "tolvek-mkboard description, a board's main directory (--chain names its hand-off file\n"
    "there; on a WWIV 5 board, that of node --node, 1 by default; the template is looked for\n"
    "there too), or else the sample board. With nobody on line the caller is user --user (1)\n"
    "at --speed (KB, a local logon). WWIV colour codes are shown in the caller's\n"
    "colours, as tolvek /A shows them. --at fixes the clock; code page 437 becomes UTF-8 on a\n"
    "terminal or with --utf8; --raw writes the board's own bytes, colour codes as they stand.\n"
    "--format expands a formatted template, as tolvek /F does.\n"
#if defined(TOLVEK_PNG)
    "--png draws the screen into FILE instead, a PNG in the VGA font and colours: --columns\n"
    "columns (80) of 8 pixels, 16 pixels a line; --ice shows the blink bit as a bright\n"
    "background.\n"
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

// Standard output, in code page 437 or as UTF-8.
class ScreenOutput final : public tolvek::WriteFile {
 public:
  explicit ScreenOutput(bool utf8) : utf8_(utf8) { tolvek::prepare_standard_output(); }
  bool write(const char* data, std::size_t n) override {
    const std::string text = utf8_ ? tolvek::cp437_to_utf8({data, n}) : std::string(data, n);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  }
  bool close() override { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

 private:
  bool utf8_;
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
// Draws the screen into `file`, replaced whole or not at all.
int write_picture(const std::string& screen, const tolvek::PictureOptions& options,
                  const std::string& file) {
  const tolvek::Expected<std::string> png = tolvek::screen_png(screen, options);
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
#if defined(TOLVEK_PNG)
  std::optional<std::string> picture;
  PictureOptions look;
  bool look_given = false;
#endif
  enum : int { kAt = kToolOptionCodes, kFormat, kUtf8, kRaw, kPng, kColumns, kIce };
  const std::vector<option> options = long_options(
      {
        {"at", required_argument, nullptr, kAt}, {"format", no_argument, nullptr, kFormat},
            {"utf8", no_argument, nullptr, kUtf8}, {"raw", no_argument, nullptr, kRaw},
#if defined(TOLVEK_PNG)
            {"png", required_argument, nullptr, kPng},
            {"columns", required_argument, nullptr, kColumns}, {"ice", no_argument, nullptr, kIce},
#endif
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
    } else if (code == kColumns) {
      if (std::sscanf(optarg, "%d", &look.columns) != 1 || look.columns < 1 || look.columns > 1000)
        return usage("--columns takes a number of columns from 1 to 1000");
      look_given = true;
    } else if (code == kIce) {
      look.ice = look_given = true;
#endif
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
#if defined(TOLVEK_PNG)
  if (picture && utf8) return usage("--raw and --utf8 do not go with --png");
  if (!picture && look_given) return usage("--columns and --ice go with --png");
#endif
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
  // The screen as the caller sees it: colour codes in the previewed caller's colours.
#if defined(TOLVEK_PNG)
  if (picture) {
    std::string screen;
    MemoryOutput memory(screen);
    ColourStage out(memory, caller_colours(*host));
    if (expand_text(*in, out, expander) != Expansion::done || !out.close())
      return fail(*name + ": cannot be read");
    return write_picture(screen, look, *picture);
  }
#endif
  const AnsiTerminal terminal = ansi_terminal();
  if (terminal == AnsiTerminal::cannot && !raw) {
    std::fputs(
        "tolvek-preview: this console shows no ANSI colours (its virtual-terminal "
        "processing cannot be turned on): the escape sequences show as text\n",
        stderr);
  }
  ScreenOutput screen(utf8.value_or(terminal == AnsiTerminal::shows));
  FileSink as_written(screen);
  ColourStage coloured(screen, caller_colours(*host));
  Sink* const out = raw ? static_cast<Sink*>(&as_written) : &coloured;
  const Expansion e = expand_text(*in, *out, expander);
  if (e == Expansion::read_failed) return fail(*name + ": cannot be read");
  if (e != Expansion::done || !out->close())
    return fail("standard output: " + std::string(std::strerror(errno)));
  return kToolDone;
}
