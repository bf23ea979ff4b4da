// The command line.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvek {

struct Options {
  std::string infn = "TOLVEK.INP";
  std::string outfn = "TOLVEK.OUT";
  bool makedls = false;                // /D: the upload/download pair
  std::size_t uselist = 0;             // index of the last '@' argument, 0 for none
  std::string listfile;                // its name, after the '@'
  std::optional<std::string> handoff;  // /C: names the hand-off file
  bool help = false;                   // /? or -? ended the scan
  bool formatted = false;              // /F: formatted templates (exactly "/F" or "-F")
  bool colour = false;                 // /A: colour codes shown in ANSI (exactly "/A" or "-A")
};

// The two long options, looked for before the scan: an argument that is exactly "--help" or
// "--version", anywhere on the line (the first of them wins).
enum class LongOption { none, help, version };
LongOption long_option(std::span<const std::string_view> args);

// Scans every argument after the program's own path, in order; a repeated option overrides the
// earlier one, and /? ends the scan at once. Arguments that match no option are ignored.
Options scan_options(std::span<const std::string_view> args);

}  // namespace tolvek
