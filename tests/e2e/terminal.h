// What a caller's ANSI terminal shows of a session: the characters and the colours they are
// shown in, whatever escape sequences brought them there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek::e2e {

// A character on the screen and its PC text attribute (foreground bits 0-2, bright 3,
// background 4-6, blink 7). A blank shows only its background.
struct Cell {
  char ch = ' ';
  std::uint8_t attribute = 7;
  bool operator==(const Cell&) const = default;
};
using ShownLine = std::vector<Cell>;

// The lines the bytes [begin, end) of a session's transcript show, without the empty lines
// around them, in the state that the bytes before `begin` left the terminal in. SGR sequences
// set the colours; other sequences and control characters show nothing.
std::vector<ShownLine> shown(std::string_view transcript, std::size_t begin, std::size_t end);

// A line's characters, for messages.
std::string text_of(const ShownLine& line);

}  // namespace tolvek::e2e
