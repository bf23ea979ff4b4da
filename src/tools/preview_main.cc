// tolvek-preview: a template's screen as the caller would see it, on standard output, written
// by the chain's own engine and value code. Nothing is written anywhere else.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "expand/colour_codes.h"
#include "expand/engine.h"
#include "expand/process_file.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/platform.h"
#include "platform/timer.h"
#include "tools/cp437.h"
#include "tools/tool_args.h"

namespace {
constexpr const char* kUsage =
    "usage: tolvek-preview [--board DESCRIPTION | --dir BOARDDIR [--chain FILE]] [--user N]\n"
    "                      [--at \"YYYY-MM-DD HH:MM:SS\"] [--utf8 | --raw] [--format] TEMPLATE\n"
    "Writes the screen a template gives the caller to standard output. The board is a\n"
    "tolvek-mkboard description, a board's main directory (--chain names its hand-off file\n"
    "there), or else the sample board. WWIV colour codes are shown in the caller's colours,\n"
    "as tolvek /A shows them. --at fixes the clock; code page 437 becomes UTF-8 on a terminal\n"
    "or with --utf8; --raw writes the board's own bytes, colour codes as they stand. --format\n"
    "expands a formatted template, as tolvek /F does.\n";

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

std::optional<FixedClock> parse_moment(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &rest) !=
          6 ||
      mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 1 || h < 0 ||
      mi < 0 || s < 0)
    return std::nullopt;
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

int fail(const std::string& what) {
  std::fprintf(stderr, "tolvek-preview: %s\n", what.c_str());
  return 1;
}

int usage(const std::string& what) {
  return tolvek::usage_error("tolvek-preview", what, kUsage);
}
}  // namespace

int main(int argc, char** argv) {
  using namespace tolvek;
  const std::span<char* const> args(argv, static_cast<std::size_t>(argc));
  BoardChoice choice;
  std::optional<FixedClock> fixed;
  std::optional<bool> utf8;
  bool raw = false;
  std::optional<std::string> name;
  bool formatted = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string arg = args[i];
    std::string error;
    if (take_board_option(args, i, choice, error)) {
      if (!error.empty()) return usage(error);
    } else if (answer_help_or_version(arg, "tolvek-preview", kUsage)) {
      return 0;
    } else if (arg == "--at") {
      if (i + 1 >= args.size() || !(fixed = parse_moment(args[++i])))
        return usage("--at takes \"YYYY-MM-DD HH:MM:SS\"");
    } else if (arg == "--format") {
      formatted = true;
    } else if (arg == "--utf8" || arg == "--raw") {
      utf8 = arg == "--utf8";
      raw = arg == "--raw";
    } else if (arg.starts_with("--") || name) {
      return usage("unknown argument " + arg);
    } else {
      name = arg;
    }
  }
  if (!name) return usage("no template");
  std::string reason;
  const std::optional<std::string> path = readable_template(*name, reason);
  if (!path) return fail(*name + ": " + reason);
  std::string error;
  const std::optional<HostData> host = load_board(choice, error);
  if (!host) return fail(error);
  std::unique_ptr<ReadFile> in = system_files().open_read(*path);
  if (!in) return fail(*name + ": cannot be opened");
  Clock& clock = fixed ? static_cast<Clock&>(*fixed) : system_clock();
  Expander expander(ValueContext{*host, clock, system_disks()});
  expander.set_formatted(formatted);
  // The screen as the caller sees it: colour codes in the previewed caller's colours.
  std::unique_ptr<WriteFile> out = std::make_unique<ScreenOutput>(utf8.value_or(is_terminal(1)));
  if (!raw) out = std::make_unique<ColouredOutput>(std::move(out), caller_colours(*host));
  if (!expand_text(*in, *out, expander) || !out->close())
    return fail("standard output: " + std::string(std::strerror(errno)));
  return 0;
}
