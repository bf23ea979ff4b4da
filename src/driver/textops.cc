/*
 * Positions are turned into 0-based indexes by subtracting one, so in Insert and Delete a position
 * of 0 wraps to the largest size_t and counts as past the end.
 */
#include "driver/textops.h"

#include "base/ascii.h"

namespace tolvek {

std::size_t strpos(std::string_view searchstr, std::string_view targstr) {
  if (searchstr.empty() || targstr.empty()) return 0;
  std::size_t c = 0, c1 = 0;
  while (c < targstr.size() && c1 < searchstr.size()) {
    c1 = fold(targstr[c]) == fold(searchstr[c1]) ? c1 + 1 : 0;
    ++c;
  }
  // c stands just past the match: for "%NAME%" in "HI%NAME%", 8 - 6 + 1 gives 3.
  return c1 == searchstr.size() ? c - c1 + 1 : 0;
}

void Insert(std::string_view ObStr, std::string& TrgStr, std::size_t Position) {
  const std::size_t p = Position - 1;
  if (p > TrgStr.size()) {
    TrgStr.append(ObStr);
  } else {
    TrgStr.insert(p, ObStr);
  }
}

void Delete(std::string& DlStr, std::size_t Start, std::size_t NumChars) {
  const std::size_t p = Start - 1;
  if (DlStr.empty() || p > DlStr.size() - 1) return;
  if (p + NumChars > DlStr.size() - 1) {
    DlStr.resize(p);
  } else {
    DlStr.erase(p, NumChars);
  }
}

}  // namespace tolvek
