// tolvek-lint's findings: what in a template will not show as written. They come from the
// engine itself, run with marker values, so that the checker and the chain never disagree.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expand/macros.h"
#include "platform/files.h"
#include "tools/terminal.h"

namespace tolvek {

class HostLanguage;

struct Finding {
  std::size_t line = 0;    // from 1
  std::size_t column = 0;  // from 1, in characters of the line (carriage returns not counted)
  std::string text;
};

struct LintOptions {
  // With a board: lines wider than `width` columns once expanded are reported too.
  const ValueContext* board = nullptr;
  std::size_t width = 80;
  // The caller's terminal moves on from the last column only when the next character comes.
  bool vt = false;
  // Formatted templates (/F): names that are no macro and formats that are malformed.
  bool formatted = false;
  // The template is shown with /A: what matters only where colour codes are rendered too.
  bool colour = false;
};

// Reads the template as the chain reads it (Ctrl-Z, pieces of 159 characters) and reports, in
// order: names between percent signs that are no macro, macros that the scanning rule misses,
// second occurrences on a line, macros cut by a piece boundary, drive macros without their
// capital text, macros without their closing '%', and with a board, lines too wide; with
// `colour`, colour codes typed as text and the host's language (what only the host knows, what
// it does not understand).
// The findings, and whether the template could not be read to its end (those of what was read
// are found).
struct Linted {
  std::vector<Finding> findings;
  bool read_failed = false;
};
Linted lint(ReadFile& tmpl, const LintOptions& options);

// How one line lays out on the caller's terminal (tools/terminal.h), from the first column of a
// row, its colour codes taken out as the host takes them: the columns it reaches on a screen
// without an edge; on a screen of `columns`, how often it runs on to the next row at the edge,
// how many of its cursor moves stop at the edge, and whether it fills its last row, so that
// the cursor ends on the next one already.
struct LineLayout {
  std::size_t width, wraps, cut_moves;
  bool fills_row;
};
LineLayout layout_of(std::string_view line, std::size_t columns, WrapRule wrap = WrapRule::dos);
// The columns a line reaches: layout_of(line, ...).width.
std::size_t screen_width(std::string_view line);

// The lines of one screen as the caller's terminal of `columns` lays them out, one after the
// other: a line that runs past the edge only once expanded, a cursor move the expansion pushes
// past it, a line that fills the row and so leaves a blank one; each with its screen row.
class ScreenCheck {
 public:
  // With `language`, the host's language is shown as under /A.
  ScreenCheck(std::size_t columns, WrapRule wrap, const ValueContext& ctx, bool formatted,
              const HostLanguage* language = nullptr);
  ~ScreenCheck();
  // One line, its line end included, in the pieces the chain expands it in (a formatted line
  // in one): expanded with the board's values, beside itself without what its macros bring and
  // with the widest values a caller's record can give.
  void check(const std::vector<std::string>& pieces, std::size_t line, std::vector<Finding>& out);

 private:
  struct Engines;
  std::size_t columns_;
  WrapRule wrap_;
  const HostLanguage* language_;
  Terminal screen_;
  std::unique_ptr<Engines> engines_;
};

}  // namespace tolvek
