// The one-pass way: the common line, expanded in a single walk over its '%'.
//
// When every stretch between two '%' is either a macro the one-pass way takes (its value holds
// no '%' that later macros would see, and it is no drive macro) or inert, and no two macros
// share a '%', the rules come down to this: the first occurrence of each macro found gets its
// value, in place, and nothing inserted is ever looked at again. An inert stretch can take no
// part in any macro however the line changes around it: it holds a byte no keyword has, or is
// longer than every keyword; joined with a value, it stays so. (A macro that begins another's
// keyword can make the search for that one skip a '%', but only the one that opens the inert
// stretch after it.)
//
// A line is taken stretch by stretch, from left to right (false as soon as it is not of that
// kind); the values that are not fixed are then taken, in list order, as the rules take them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/find_bytes.h"
#include "base/slack.h"
#include "expand/keyword_table.h"
#include "expand/macro_values.h"
#include "io/dos_text.h"

namespace tolvek {

// Template lines are taken in pieces of at most this many characters; each piece is expanded
// on its own.
inline constexpr std::size_t kLinePiece = 159;

class OnePassScanner {
 public:
  OnePassScanner(const FixedValues& fixed, MacroValues& values);
  // The table points into the fixed values.
  OnePassScanner(const OnePassScanner&) = delete;
  OnePassScanner& operator=(const OnePassScanner&) = delete;

  // Whether the one-pass way takes the piece `piece`, whose `count` '%' stand at the offsets
  // `percents`. When it does, its values are taken, and expand() writes it expanded.
  bool take_piece(PaddedText piece, const std::uint32_t* percents, std::size_t count);
  // The piece that take_piece took, expanded in place; `values`, when given, gets the stretches
  // of it that values gave.
  void expand(std::string& piece, std::vector<ValueSpan>* values = nullptr);

  // Expands whole lines from the start of `lines` (template bytes as read: from the start of a
  // line, carriage returns included, free of Ctrl-Z, the last line ending in a line feed) and
  // writes them to `out` as DOS text, for as long as the one-pass way takes each piece of a
  // line and the line has no carriage return but the one before its line feed. Returns the
  // bytes of `lines` taken and counts the lines in `taken_lines`; the line after them is for the
  // other ways. A failed write shows in out.ok().
  std::size_t expand_lines(PaddedText lines, DosTextWriter& out, std::uint64_t& taken_lines);

 private:
  // The first occurrence of a macro in a piece: the offset of its first '%' in the line.
  struct Hit {
    std::uint32_t at;
    std::uint32_t macro;
  };
  using Slots = keyword_table::Slots;

  // What the stretch between two '%' is, among the macros of `slots`: a macro's index, inert
  // (it can take no part in any macro), or no stretch the one-pass way takes.
  static constexpr int kInert = -1, kNotOnePass = -2;
  static std::ptrdiff_t classify(const Slots& slots, const char* stretch, std::size_t size);

  // How a stage took a line: whole, not at all (it is for the other ways), handed over to the
  // next stage, or stopped at a stretch that names no macro the stage knows.
  enum class Scan { taken, not_one_pass, handed_over, refused };
  template <class Blocks>
  class LineScan;

  // Where expand_lines writes: into the writer's buffer at `to`, up to `limit` (the slack after
  // it may be written too). The template's bytes from `pending` on stand in the output as they
  // are and are not written yet.
  struct Output {
    DosTextWriter& out;
    char* to;
    char* limit;
    const char* pending;
  };
  // The line at `text` written by one stage or the other; `next`: where the next line begins
  // (refused: the '%' before the stretch of `size` bytes).
  struct Written {
    Scan how;
    const char* next;
    std::size_t size = 0;
  };
  template <class Blocks>
  Written write_on_the_way(const char* text, char*& to, const char*& pending, const char* limit);
  template <class Blocks>
  const char* lines_on_the_way(const char* text, const char* end, Output& o,
                               std::uint64_t& taken_lines);
#if defined(TOLVEK_WIDE_SCAN)
  const char* lines_on_the_way_wide(const char* text, const char* end, Output& o,
                                    std::uint64_t& taken_lines);
#endif
  Written write_in_two_phases(const char* text, Output& o, bool marks);

  // What a fixed value, learned when its macro is first found, lets the one-pass way take.
  enum class Taken { in_lines, in_pieces, by_none };
  Taken learn(std::size_t macro);
  std::ptrdiff_t first_found(const char* stretch, std::size_t size);
  // Takes the values of the hits [first, last) that are not fixed, in list order, as the rules
  // take them.
  void take_values(const Hit* first, const Hit* last);
  template <class Put, class PutValue>
  const char* emit(const Hit* hits, std::size_t count, const char* text, const char* from, Put put,
                   PutValue put_value) const;

  const FixedValues& fixed_;
  MacroValues& values_;
  // By macro: the fixed value (once learned), or the one taken for the line; the keyword's
  // size, percent signs included.
  std::array<PaddedText, kMacroCount> value_of_{};
  std::array<bool, kMacroCount> known_{};  // the fixed values learned
  // (a copy of the program's table: beside the other tables the line's loop reads, it costs
  // that loop fewer instructions)
  std::array<std::uint8_t, kMacroCount> name_size_;
  Slots piece_slots_;                          // the macros take_piece may take
  Slots whole_slots_;                          // the macros expand_lines may take
  Slots fixed_slots_{};                        // those of them with a fixed value
  std::size_t longest_value_ = 0;              // of the values expand_lines has taken so far
  std::array<bool, kMacroCount> looked_up_{};  // the macros whose values are taken for each line
  // By macro: the serial of the last piece it was found in (a later occurrence stays as typed);
  // each piece scanned has a serial of its own.
  std::array<std::uint64_t, kMacroCount> seen_in_{};
  std::uint64_t serial_ = 0;
  std::array<Hit, kMacroCount> hits_{};  // of the piece take_piece took
  std::size_t hit_count_ = 0;
  // The two-phase stage: the hits of a line, and where each piece after the first begins.
  std::vector<Hit> line_hits_;
  std::vector<std::size_t> piece_starts_;
  std::array<PaddedString, kMacroCount> taken_;  // the values taken for the line
  std::string out_;
};

}  // namespace tolvek
