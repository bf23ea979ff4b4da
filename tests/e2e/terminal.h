// What a caller's ANSI terminal shows of a session: the characters and the colours they are
// shown in, whatever escape sequences brought them there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/terminal.h"

namespace tolvek::e2e {

using ShownLine = Row;  // the cells of a row: tools/terminal.h

// The rows the bytes [begin, end) of a session's transcript show on the caller's terminal
// (tools/terminal.h), without the empty rows around them, in the colours that the bytes before
// `begin` left the terminal in.
std::vector<ShownLine> shown(std::string_view transcript, std::size_t begin, std::size_t end);

// A line's characters, for messages.
std::string text_of(const ShownLine& line);

}  // namespace tolvek::e2e
