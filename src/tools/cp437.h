// Code page 437, the character set of DOS screens, as UTF-8 for today's terminals.
#pragma once

#include <string>
#include <string_view>

namespace tolvek {

// Bytes 0x80 to 0xFF become their code page 437 characters; the rest stays as it is, so that
// control characters (ESC of the ANSI sequences, CR, LF) keep working.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace tolvek
