#include "tools/sauce.h"

namespace tolvek {

std::optional<Sauce> read_sauce(std::string_view file) {
  constexpr std::size_t kRecord = 128;
  if (file.size() < kRecord) return std::nullopt;
  const std::string_view r = file.substr(file.size() - kRecord);
  if (!r.starts_with("SAUCE00")) return std::nullopt;
  const auto byte = [&r](std::size_t at) { return static_cast<unsigned char>(r[at]); };
  Sauce s;
  s.at = file.size() - kRecord;
  // A character screen (data type 1) of ASCII, ANSI or ANSImation (file types 0 to 2): TInfo1
  // is its width, and bit 0 of TFlags its iCE colours.
  if (byte(94) == 1 && byte(95) <= 2) {
    s.columns = byte(96) | static_cast<std::size_t>(byte(97)) << 8;
    s.ice = (byte(105) & 1) != 0;
  }
  return s;
}

}  // namespace tolvek
