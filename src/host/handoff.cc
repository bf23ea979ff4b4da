#include "host/handoff.h"

#include <cstdio>

#include "io/dos_text.h"

namespace tolvek {

std::int16_t decimal16(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint16_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
  }
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

std::string handoff_name(const std::optional<std::string>& wwiv_instance) {
  if (wwiv_instance) {
    const int instance = decimal16(*wwiv_instance);
    if (instance > 1) {
      char name[32];
      std::snprintf(name, sizeof name, "CHAIN.%3.3d", instance);
      return name;
    }
  }
  return "CHAIN.TXT";
}

std::optional<Handoff> read_handoff(ReadFile& file) {
  DosTextReader reader(file, 4096);
  auto value = [&reader](std::size_t limit) {
    std::string_view text = reader.next(limit);
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
  };
  Handoff h;
  h.usernum = decimal16(value(9));
  for (int read = 2; read < 20; ++read) value(79);
  // The host's line is a NUL-terminated text: a NUL ends it, whatever follows.
  const std::string_view speed = value(79);
  h.curspeed = std::string(speed.substr(0, speed.find('\0')));
  if (reader.failed()) return std::nullopt;
  return h;
}

}  // namespace tolvek
