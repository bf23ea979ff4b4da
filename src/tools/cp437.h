// Code page 437, the character set of DOS screens, as UTF-8 for today's terminals.
#pragma once

#include <string>
#include <string_view>

namespace tolvek {

// Bytes 0x80 to 0xFF become their code page 437 characters; the rest stays as it is, so that
// control characters (ESC of the ANSI sequences, CR, LF) keep working.
std::string cp437_to_utf8(std::string_view bytes);

// The character a cell of the screen shows, as UTF-8: control bytes as the glyphs code page 437
// draws for them (0x18 an arrow up, 0x7F a house), NUL as a blank.
void append_glyph_utf8(unsigned char c, std::string& out);

}  // namespace tolvek
