#include "e2e/terminal.h"

namespace tolvek::e2e {

std::vector<ShownLine> shown(std::string_view t, std::size_t begin, std::size_t end) {
  // Rows enough that nothing scrolls. The bytes before `begin` leave their colours: their
  // escape sequences are fed, and nothing they draw or move.
  Terminal terminal({80, 100000, WrapRule::dos});
  std::string sequences;
  for (std::size_t i = 0; i < begin && i < t.size(); ++i) {
    if (t[i] != '\x1b') continue;
    const std::size_t from = i;
    if (i + 1 < t.size() && t[i + 1] == '[') {
      std::size_t f = i + 2;
      while (f < t.size() && !(t[f] >= 0x40 && t[f] <= 0x7E)) ++f;
      if (f < t.size() && t[f] == 'm') sequences.append(t.substr(from, f - from + 1));
      i = f;
    }
  }
  terminal.feed(sequences);
  terminal.feed(t.substr(begin, end - begin));
  std::vector<ShownLine> lines = terminal.grid();
  std::size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
  return lines;
}

std::string text_of(const ShownLine& line) {
  std::string s;
  for (const Cell& c : line) s += static_cast<char>(c.ch);
  return s;
}

}  // namespace tolvek::e2e
