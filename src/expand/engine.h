// Expansion of one template line piece: every macro of the list, in list order, is looked for
// with the host's scanning rule and its first occurrence replaced by its value.
//
// The line is not scanned once per macro. A macro begins and ends with '%' and holds no other,
// so the scanning rule only ever looks at the stretches between one '%' and the next: a macro
// is found at the first '%' that the scan reaches in its starting state and whose stretch is
// the macro's name. A stretch that is a proper prefix of the name (the empty one of "%%"
// included) swallows the '%' that ends it, so the scan starts afresh only at the '%' after
// that. The engine therefore looks each stretch up once in a table of names, and walks the
// '%' positions only for the macros actually present.
//
// Text a caller typed (see Macro::typed) is inserted as it stands: its '%' are not marks, and a
// stretch that runs through it is sealed, so that it neither names a macro nor swallows a '%'.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "expand/formatted.h"
#include "expand/macros.h"
#include "io/dos_text.h"

namespace tolvek {

// Template lines are taken in pieces of at most this many characters; each piece is expanded
// on its own.
inline constexpr std::size_t kLinePiece = 159;

class Expander {
 public:
  explicit Expander(const ValueContext& ctx);
  // The one-pass table points into the Expander's own values.
  Expander(const Expander&) = delete;
  Expander& operator=(const Expander&) = delete;

  // Takes every value from `values` (by the macro's place in the list) instead: for tools that
  // look at how a line expands, with values of their own.
  using ValueSource = std::function<std::string(std::size_t macro)>;
  Expander(const ValueContext& ctx, ValueSource values);

  // Runs the macro list over a line piece that holds a '%'; in formatted mode, the line's
  // macros from left to right (expand/formatted.h).
  void expand(std::string& line);

  // Expands whole lines from the start of `lines` (template bytes as read: from the start of a
  // line, carriage returns included, free of Ctrl-Z) and writes them to `out` as DOS text, for
  // as long as each line is a single piece that the one-pass way takes whole (engine.cc says
  // when it does).
  // Returns the bytes of `lines` taken; the line after them is for expand(). A failed write
  // shows in out.ok().
  std::size_t expand_lines(std::string_view lines, DosTextWriter& out);
  // Whether expand_lines takes any line: not in formatted mode, nor with a value source.
  bool takes_whole_lines() const { return !formatted_ && !values_; }

  // How many lines and pieces went which way, for the benchmarks.
  struct Counts {
    std::uint64_t whole_lines = 0;       // taken whole by expand_lines
    std::uint64_t one_pass_pieces = 0;   // pieces expand() took in one pass
    std::uint64_t full_rule_pieces = 0;  // pieces that needed the full rules
  };
  const Counts& counts() const { return counts_; }

  // Formatted templates (/F): whole lines, every occurrence, formats after a colon.
  void set_formatted(bool on) { formatted_ = on; }
  bool formatted() const { return formatted_; }

  // The bytes of a keyword or a stretch, '%' after them.
  struct KeywordWords {
    std::uint64_t words[2] = {0, 0};
  };

 private:
  void expand_formatted(std::string& line);
  std::size_t find_percents(const char* text, std::size_t size);
  struct OnePass;
  bool one_pass_stretch(OnePass& pass, const char* text, std::uint32_t at, std::size_t size,
                        const char* text_end) const;
  void end_one_pass(OnePass& pass);
  void take_values(const std::uint64_t (&look_up)[2], OnePass& pass);
  bool one_pass(const char* text, const char* text_end, std::size_t marks);
  std::size_t one_pass_size(const OnePass& pass, const char* from, const char* text) const;
  template <class Put>
  const char* emit_one_pass(const char* text, const char* text_end, const char* from,
                            Put put) const;
  bool append_formatted(std::size_t macro, std::string_view after_colon, bool has_colon,
                        std::string& out);
  void scan(const std::string& line, std::size_t percents);
  void seal_typed_text();
  bool holds_outside_typed(const std::string& line, std::string_view text) const;
  void replace(std::string& line, std::size_t at, std::size_t macro, std::string_view value);
  int lookup(std::string_view stretch) const;
  int lookup_keyword(const char* stretch, std::size_t size, bool whole_block) const;
  int lookup_between(const std::string& line, std::size_t mark) const;
  std::size_t walk(const std::string& line, std::size_t macro) const;

  ValueContext ctx_;
  ValueSource values_;
  Counts counts_;
  bool formatted_ = false;
  std::string out_;
  std::array<bool, kMacroCount> number_{};  // values that align right when formatted
  std::string last_format_;                 // the format parsed last, and what it gave
  ValueFormat last_value_format_;
  bool last_format_ok_ = true;                  // the empty format: the value as it stands
  std::array<std::string, kMacroCount> fixed_;  // values that cannot change during the run
  std::string padded_values_;  // the same once more, each with 16 bytes of padding after it
  std::array<std::uint8_t, 512> names_{};  // hash of a keyword -> macro index + 1
  // Each macro's keyword with bit 5 set at its letters, and those bits.
  struct KeywordEntry {
    KeywordWords cased, letters;
  };
  std::array<KeywordEntry, kMacroCount> keywords_{};
  // A '%' of the line, and the macro whose keyword stands between it and the next '%' (-1 for
  // none, and always for the last '%', which no '%' closes; kSealed for a stretch through
  // typed text).
  struct Mark {
    std::uint32_t pos;
    std::int32_t hit;
  };
  static constexpr std::int32_t kSealed = -2;
  std::vector<Mark> marks_;
  // The one-pass way: what it needs of each macro, the line's '%' positions, and the first
  // occurrence of each macro found (the position of its first '%').
  struct OnePassMacro {
    std::string_view value;      // the fixed value, or the one taken for the line
    std::uint8_t name_size = 0;  // percent signs included
    std::uint8_t takes = 0;      // kInPieces: expand() may take it; kWhole: expand_lines may
    bool padded = false;         // 16 bytes may be read after the value
  };
  std::uint64_t looked_up_[2] = {0, 0};  // the macros whose values are taken for each line
  static constexpr std::uint8_t kInPieces = 1, kWhole = 2;
  std::array<OnePassMacro, kMacroCount> one_pass_macros_{};
  std::vector<std::uint32_t> percents_;
  struct Hit {
    std::uint32_t at;
    std::uint32_t macro;
  };
  std::array<Hit, kMacroCount> hits_{};  // first occurrences only
  std::size_t hit_count_ = 0;
  std::array<std::string, kMacroCount> scratch_;
  // Where typed text stands in the line: [begin, end) ranges, in order, never empty.
  struct Range {
    std::uint32_t begin, end;
  };
  std::vector<Range> typed_;
  std::string value_;
};

}  // namespace tolvek
