/*
 * Works out the hand-off file's name and takes the user number, connect speed and two counts of
 * seconds from its text. read_handoff goes by the number of reads, all made in order from one
 * reader, so adding, dropping or resizing a read can shift everything after it. decimal16 serves
 * both the name and the user number.
 */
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
    // Cutting to 16 bits at each digit gives the same result as reducing the full number modulo
    // 65536, without overflow: "65538" reaches 6553, then 65538, which is kept as 2.
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
  }
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

std::string handoff_name(const std::optional<std::string>& wwiv_instance) {
  if (wwiv_instance) {
    const int instance = decimal16(*wwiv_instance);
    // The test sees the wrapped number: "40000" is -25536 here and gets CHAIN.TXT.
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
  // A read's text without its line feed; none at the end of the file.
  auto read = [&reader](std::size_t limit) -> std::optional<std::string_view> {
    std::string_view text = reader.next(limit);
    // This must precede back(), which needs at least one character.
    if (text.empty()) return std::nullopt;
    if (text.back() == '\n') text.remove_suffix(1);
    return text;
  };
  auto value = [&read](std::size_t limit) { return read(limit).value_or(std::string_view()); };
  // Whole seconds of a line the host writes as "%8ld.00".
  auto seconds = [](std::optional<std::string_view> text) -> std::optional<std::int32_t> {
    if (!text) return std::nullopt;
    std::size_t i = text->find_first_not_of(' ');
    std::int32_t n = 0;
    // A line of blanks leaves i at npos, which ends the loop at once with 0. The cap lets n reach
    // at most 999999989, within 32 bits.
    for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9' && n < 99999999; ++i)
      n = n * 10 + ((*text)[i] - '0');
    return n;
  };
  Handoff h;
  h.usernum = decimal16(value(9));
  for (int line = 2; line < 20; ++line) {
    const std::optional<std::string_view> text = read(79);
    if (line == 16) h.seconds_left = seconds(text);
  }
  // The host's line is a NUL-terminated text: a NUL ends it, whatever follows.
  const std::string_view speed = value(79);
  h.curspeed = std::string(speed.substr(0, speed.find('\0')));
  std::optional<std::string_view> used;
  // Each read overwrites the last, so a file that ends before the fifth leaves used empty.
  for (int line = 21; line <= 25; ++line) used = read(79);
  h.seconds_used = seconds(used);
  if (reader.failed()) return std::nullopt;
  return h;
}

}  // namespace tolvek
