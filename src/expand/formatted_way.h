// Formatted templates (/F): each line taken in one pass from left to right, every macro token
// (expand/formatted.h) replaced by its value laid out as its format says.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expand/formatted_token.h"
#include "expand/macro_values.h"
#include "expand/value_format.h"
#include "io/dos_text.h"

namespace tolvek {

// Formatted templates (/F) are read in whole lines up to this many characters.
inline constexpr std::size_t kFormattedLineLimit = 1 << 20;

class FormattedWay {
 public:
  // The clock of `ctx` fills in the date/time patterns.
  FormattedWay(const ValueContext& ctx, const FixedValues& fixed, MacroValues& values);

  // Replaces each '%' that begins a macro token by its value, and goes on after it; any other
  // '%' stays and the search goes on at the next character. Values are never searched.
  // `values`, when given, gets the stretches of the line that values gave.
  void expand(std::string& line, std::vector<ValueSpan>* values = nullptr);

  // Expands whole lines from the start of `lines` (template bytes as read: from the start of a
  // line, carriage returns included, free of Ctrl-Z) and writes them to `out` as DOS text, for
  // as long as a line has no carriage return but the one before its line feed and is no longer
  // than kFormattedLineLimit. Returns the bytes of `lines` taken and counts the lines in
  // `taken_lines`. A failed write shows in out.ok().
  std::size_t expand_lines(PaddedText lines, DosTextWriter& out, std::uint64_t& taken_lines);

 private:
  // A macro's value and how it is laid out: `format` null for the value as it stands.
  struct Laid {
    PaddedText value;
    const ValueFormat* format;  // null: as it stands
    bool number;                // aligns right by default
    bool simple;  // the format neither cuts nor puts zeros after a sign, and is 16 wide at most
  };
  template <bool kMarks>  // the values written marked for the writer's sink
  void expand_line(PaddedText line, DosTextWriter& out);
  // The careful way of one whole line at `text` in `lines`: where the next begins, or null
  // when the line is for the way of pieces.
  const char* expand_whole_line(PaddedText lines, const char* text, DosTextWriter& out, bool marks);
  // The common lines, from `text` on, each written as it is scanned, straight into the write
  // buffer: where the first that needs the careful way begins.
  template <class Blocks>
  const char* lines_on_the_way(const char* text, const char* end, DosTextWriter& out,
                               std::uint64_t& taken_lines);
#if defined(TOLVEK_WIDE_SCAN)
  const char* lines_on_the_way_wide(const char* text, const char* end, DosTextWriter& out,
                                    std::uint64_t& taken_lines);
#endif
  template <class Blocks>
  const char* line_on_the_way(const char* text, char*& to, const char* limit);

  // What the bytes between two '%' give as a token (the '%' at `open` and the next one, at
  // `close`): no token (the first '%' stays), or the text a fixed value laid out gives, each
  // token with a format worked out the first time a run meets its bytes. Null for a token whose
  // value is not fixed, or longer than 16 bytes: the careful way lays it out each time.
  struct KnownToken {
    std::uint64_t words[2] = {0, 0};  // of a token with a format
    const char* text = nullptr;       // laid: the laid text, its slack after it
    std::uint32_t length = 0;
    std::uint8_t size = 0xFF;  // of a token with a format; none yet
    bool laid = false;         // a token (or else none)
    bool careful = false;      // one the careful way lays out each time
  };
  static const KnownToken kNoToken;
  const KnownToken* known_token(const char* open, const char* close);
  const KnownToken* learn_format(const char* s, std::size_t size, std::size_t keyword,
                                 const std::uint64_t (&words)[2], KnownToken& known);
  const KnownToken* long_format(const char* s, std::size_t keyword);
  // The text after the colon stands in a padded line: 16 bytes from its start may be read.
  bool lay(std::size_t macro, std::string_view after_colon, bool has_colon, Laid& laid);
  void append_laid(const Laid& laid, std::string& out) const;
  char* put_laid(char* to, const Laid& laid, std::size_t size) const;
  bool take_format(std::string_view format);
  struct KnownFormat;
  bool take_other_format(std::string_view format, const std::uint64_t (&words)[2]);
  void parse_format(std::string_view format, KnownFormat* known);
  bool lay_decimals(std::size_t macro, const ValueFormat& format, Laid& laid);
  bool lay_clock(std::size_t macro, std::string_view after_colon, bool has_colon, Laid& laid);

  ValueContext ctx_;
  const FixedValues& fixed_;
  MacroValues& values_;
  std::array<bool, kMacroCount> number_{};    // values that align right when formatted
  std::array<bool, kMacroCount> fraction_{};  // numbers with decimals (a precision gives them)
  std::array<bool, kMacroCount> clock_{};     // %TIME% and %DATE%: a pattern after the colon
  std::string last_format_;                   // the format parsed last, and what it gave
  std::uint64_t last_words_[2] = {0, 0};      // its first 16 bytes, 0 after it
  ValueFormat last_value_format_;
  bool last_simple_[2] = {true, true};  // Laid::simple with the last format, for texts, numbers
  ValueFormat whole_;                   // a number's format without its precision
  bool last_format_ok_ = true;          // the empty format: the value as it stands
  // The formats of up to 16 bytes parsed so far, by their bytes: a screen has a few distinct
  // ones, each parsed once a run.
  struct KnownFormat {
    std::uint64_t words[2] = {0, 0};
    std::uint8_t size = 0xFF;  // none yet
    bool ok = false;
    bool simple[2] = {true, true};
    ValueFormat format;
  };
  std::array<KnownFormat, 64> known_formats_{};
  // The tokens met so far, by their bytes, and the room their laid texts take (bounded: when
  // it is full, they are all forgotten and learned again).
  std::array<KnownToken, 1024> known_tokens_{};
  // %KEYWORD% of each fixed value, once laid: `size` 0 where the common line copies it, 1 where
  // it does not.
  std::array<KnownToken, kMacroCount> plain_tokens_{};
  const KnownToken* plain_token(std::size_t macro) {
    return plain_tokens_[macro].size == 0 ? &plain_tokens_[macro] : learn_plain(macro);
  }
  const KnownToken* learn_plain(std::size_t macro);
  bool line_feed(std::size_t macro);
  static constexpr std::size_t kLaidRoom = 64 * 1024;
  std::unique_ptr<char[]> laid_;
  std::size_t laid_used_ = 0;
  PaddedString value_, padded_line_;
  std::string out_, formatted_, moment_;
};

}  // namespace tolvek
