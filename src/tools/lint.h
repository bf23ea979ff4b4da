// tolvek-lint's findings: what in a template will not show as written. They come from the
// engine itself, run with marker values, so that the checker and the chain never disagree.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "expand/macros.h"
#include "platform/files.h"

namespace tolvek {

struct Finding {
  std::size_t line = 0;    // from 1
  std::size_t column = 0;  // from 1, in characters of the line (carriage returns not counted)
  std::string text;
};

struct LintOptions {
  // With a board: lines wider than `width` columns once expanded are reported too.
  const ValueContext* board = nullptr;
  std::size_t width = 80;
  // Formatted templates (/F): names that are no macro and formats that are malformed.
  bool formatted = false;
  // The template is shown with /A: what matters only where colour codes are rendered too.
  bool colour = false;
};

// Reads the template as the chain reads it (Ctrl-Z, pieces of 159 characters) and reports, in
// order: names between percent signs that are no macro, macros that the scanning rule misses,
// second occurrences on a line, macros cut by a piece boundary, drive macros without their
// capital text, macros without their closing '%', and with a board, lines too wide; with
// `colour`, colour codes typed as text.
// `read_failed` tells a template that could not be read to its end.
std::vector<Finding> lint(ReadFile& tmpl, const LintOptions& options, bool* read_failed = nullptr);

// Columns a line takes on the screen: WWIV colour codes, ANSI escape sequences and CR LF take
// none, a tab goes on to the next multiple of 8, any other byte is one column.
std::size_t screen_width(std::string_view line);

}  // namespace tolvek
