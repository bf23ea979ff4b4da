#include "reference_engine.h"

#include "driver/textops.h"
#include "expand/engine.h"
#include "expand/user_macros.h"
#include "expand/value_text.h"
#include "fakes.h"
#include "io/dos_text.h"

namespace tolvek {

void reference_expand(std::string& s, const ValueContext& ctx) {
  if (s.find('%') == std::string::npos) return;
  // The line as the search sees it: typed text stands there as blanks, which no keyword and no
  // pre-check holds.
  std::string seen = s;
  std::string rat, s1;
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    const Macro& m = kMacros[i];
    if (i >= kFirstDiskMacro && i == drive_group_start(drive_group(i)) &&
        seen.find(kDrivePrechecks[drive_group(i)]) == std::string::npos) {
      i += kDriveGroupSize - 1;
      continue;
    }
    // The per-line texts, built whether or not their macro is on the line.
    const bool per_line = m.source == Source::ratio || m.show == Show::ratio ||
                          m.show == Show::flag || m.show == Show::bias;
    std::string& text = (m.show == Show::flag || m.show == Show::bias) ? s1 : rat;
    if (per_line) text = macro_value(m, ctx);
    const std::size_t loc = strpos(m.name, seen);
    if (loc == 0) continue;
    Delete(s, loc, m.name.size());
    Delete(seen, loc, m.name.size());
    const std::string value = per_line ? text : macro_value(m, ctx);
    Insert(value, s, loc);
    Insert(m.typed ? std::string(value.size(), ' ') : value, seen, loc);
  }
}

std::string reference_output(const std::string& tmpl, const ValueContext& ctx) {
  auto in = memory_file(tmpl);
  DosTextReader reader(*in);
  std::string out;
  for (std::string_view piece; !(piece = reader.next(kLinePiece)).empty();) {
    std::string line(piece);
    reference_expand(line, ctx);
    for (char c : line) {
      if (c == '\n') out += '\r';
      out += c;
    }
  }
  return out;
}

}  // namespace tolvek
