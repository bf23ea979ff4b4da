#include "e2e/terminal.h"

namespace tolvek::e2e {

namespace {
constexpr std::uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // of ANSI colour n

void apply_sgr(std::string_view params, std::uint8_t& a) {
  std::size_t at = 0;
  do {
    const std::size_t semi = params.find(';', at);
    const std::string_view p = params.substr(at, semi == std::string_view::npos ? semi : semi - at);
    at = semi == std::string_view::npos ? params.size() + 1 : semi + 1;
    const int n = p.empty() ? 0 : std::stoi(std::string(p));
    if (n == 0) a = 7;
    if (n == 1) a |= 0x08;
    if (n == 22) a &= 0xF7;
    if (n == 5) a |= 0x80;
    if (n == 25) a &= 0x7F;
    if (n >= 30 && n <= 37) a = static_cast<std::uint8_t>((a & 0xF8) | kPcColour[n - 30]);
    if (n == 39) a = static_cast<std::uint8_t>((a & 0xF8) | 7);
    if (n >= 40 && n <= 47) a = static_cast<std::uint8_t>((a & 0x8F) | kPcColour[n - 40] << 4);
    if (n == 49) a &= 0x8F;
  } while (at <= params.size());
}
}  // namespace

std::vector<ShownLine> shown(std::string_view t, std::size_t begin, std::size_t end) {
  std::vector<ShownLine> lines(1);
  std::uint8_t attribute = 7;
  for (std::size_t i = 0; i < end && i < t.size(); ++i) {
    const char c = t[i];
    if (c == '\x1b') {
      if (i + 1 < t.size() && t[i + 1] == '[') {
        std::size_t f = i + 2;
        while (f < t.size() && !(t[f] >= 0x40 && t[f] <= 0x7E)) ++f;
        if (f < t.size() && t[f] == 'm') apply_sgr(t.substr(i + 2, f - i - 2), attribute);
        i = f;
      } else {
        ++i;
      }
      continue;
    }
    if (i < begin) continue;
    if (c == '\n') {
      lines.emplace_back();
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      lines.back().push_back(
          {c, c == ' ' ? static_cast<std::uint8_t>(attribute & 0xF0) : attribute});
    }
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
  return lines;
}

std::string text_of(const ShownLine& line) {
  std::string s;
  for (const Cell& c : line) s += c.ch;
  return s;
}

}  // namespace tolvek::e2e
