/*
 * Turns the argument list into an Options value, or finds a long option in it, by comparing each
 * argument's first characters or its whole text; run() asks long_option first and scans only when
 * it answers none.
 */
#include "driver/options.h"

#include "base/ascii.h"

namespace tolvek {

namespace {
// "/X:" or "-X:" with the letter in either case.
bool has_option(std::string_view arg, char letter, bool colon) {
  // The length is tested before any character is read. Without the colon only two characters
  // count, so "/DX" matches D.
  if (arg.size() < (colon ? 3u : 2u) || (arg[0] != '/' && arg[0] != '-')) return false;
  return fold(arg[1]) == letter && (!colon || arg[2] == ':');
}
}  // namespace

LongOption long_option(std::span<const std::string_view> args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help") return LongOption::help;
    if (args[i] == "--version") return LongOption::version;
  }
  return LongOption::none;
}

Options scan_options(std::span<const std::string_view> args) {
  Options o;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (has_option(arg, 'I', true)) o.infn = arg.substr(3);
    if (has_option(arg, 'O', true)) o.outfn = arg.substr(3);
    // An empty name still sets the optional, so "/C:" differs from no /C at all.
    if (has_option(arg, 'C', true)) o.handoff = std::string(arg.substr(3));
    if (has_option(arg, 'D', false)) o.makedls = true;
    // Exactly /F: an argument that only begins so was ignored before, and still is.
    if (arg.size() == 2 && has_option(arg, 'F', false)) o.formatted = true;
    if (arg.size() == 2 && has_option(arg, 'A', false)) o.colour = true;
    if (arg.starts_with("/?") || arg.starts_with("-?")) {
      o.help = true;
      return o;
    }
    if (arg.starts_with('@')) {
      // The loop starts at 1, which leaves 0 free to mean no list.
      o.uselist = i;
      o.listfile = arg.substr(1);
    }
  }
  return o;
}

}  // namespace tolvek
