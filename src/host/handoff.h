// The host's hand-off file: the user number on its first line, the connect speed on its
// twentieth; the seconds left this call on its sixteenth and the seconds used on its
// twenty-fifth.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tolvek {

// Decimal conversion as the host's C library does it: blanks skipped, one sign, digits up to
// the first non-digit (none give 0); the result modulo 65536 as a signed 16-bit number.
std::int16_t decimal16(std::string_view text);

// CHAIN.TXT, or CHAIN.%3.3d when WWIV_INSTANCE names an instance above 1.
std::string handoff_name(const std::optional<std::string>& wwiv_instance);

struct Handoff {
  std::int16_t usernum = 0;
  std::string curspeed;
  // As of the chain's start; none when the file ends before them (an older host's file).
  std::optional<std::int32_t> seconds_left, seconds_used;
};

// Twenty reads of the text: the first of at most 9 characters (line feed included) gives the
// user number, eighteen of at most 79 are skipped, and the twentieth gives the connect speed.
// A long line takes more than one read, so it shifts which line the speed comes from. None when
// the file cannot be read that far. The sixteenth read gives the seconds left, and five reads
// more the seconds used; a file that ends before either leaves it out.
std::optional<Handoff> read_handoff(ReadFile& file);

}  // namespace tolvek
