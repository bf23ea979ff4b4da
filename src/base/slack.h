// The slack: bytes after a text that the block scans may read and the block copies may write,
// so that neither needs a byte-by-byte tail. It is as wide as the widest block a scan reads (32
// bytes, where the processor has AVX2).
//
// A PaddedText is a text whose slack may be read. Only what keeps such bytes of its own makes
// one: the template reader's buffer, the fixed values, and a PaddedString.
#pragma once

#include <bit>
#include <cstddef>
#include <string>
#include <string_view>

namespace tolvek {

inline constexpr std::size_t kSlack = 32;

// The word tricks of the scans and the keyword table read a block's first bytes as a word's low
// ones.
static_assert(std::endian::native == std::endian::little, "the block scans assume little-endian");

class PaddedText {
 public:
  // Empty, with the slack of a block of zeros.
  PaddedText() : text_(kZeros, 0) {}

  const char* data() const { return text_.data(); }
  const char* begin() const { return text_.data(); }
  const char* end() const { return text_.data() + text_.size(); }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  std::string_view view() const { return text_; }
  operator std::string_view() const { return text_; }
  // Part of the text: what follows it is its slack, the rest of this text's bytes among it.
  PaddedText sub(std::size_t at, std::size_t size) const {
    return PaddedText(text_.substr(at, size));
  }

 private:
  friend class DosTextReader;
  friend class FixedValues;
  friend class PaddedString;
  explicit PaddedText(std::string_view text) : text_(text) {}
  static constexpr char kZeros[kSlack] = {};
  std::string_view text_;
};

// A string followed by kSlack zero bytes of its own (never capacity it happens to have). An
// empty one holds nothing until it is first given a text.
class PaddedString {
 public:
  PaddedString() = default;
  explicit PaddedString(std::string_view text) { assign(text); }

  void assign(std::string_view text) {
    bytes_.assign(text);
    bytes_.append(kSlack, '\0');
  }
  PaddedText text() const {
    return bytes_.empty() ? PaddedText() : PaddedText({bytes_.data(), size()});
  }
  std::size_t size() const { return bytes_.empty() ? 0 : bytes_.size() - kSlack; }

 private:
  std::string bytes_;
};

}  // namespace tolvek
