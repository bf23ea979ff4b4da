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

  // Whether the one-pass way takes the piece [text, end), whose `count` '%' stand at the
  // offsets `percents`. When it does, its values are taken, and expand() writes it expanded.
  bool take_piece(const char* text, const char* end, const std::uint32_t* percents,
                  std::size_t count);
  // The piece that take_piece took, expanded in place; `values`, when given, gets the stretches
  // of it that values gave.
  void expand(std::string& piece, std::vector<ValueSpan>* values = nullptr);

  // Expands whole lines from the start of `lines` (template bytes as read: from the start of a
  // line, carriage returns included, free of Ctrl-Z) and writes them to `out` as DOS text, for
  // as long as the one-pass way takes each piece of a line, and the line has no carriage
  // return but the one before its line feed. 16 bytes past the end of `lines` may be read, as
  // the reader's buffered lines allow. Returns the
  // bytes of `lines` taken and counts the lines in `taken_lines`; the line after them is for
  // the other ways. A failed write shows in out.ok().
  std::size_t expand_lines(std::string_view lines, DosTextWriter& out, std::uint64_t& taken_lines);

 private:
  // The first occurrence of each macro found: the offset of its first '%' in the line.
  struct Hit {
    std::uint32_t at;
    std::uint32_t macro;
  };
  // The scan of one line or piece.
  struct Line {
    Hit* hits;
    Hit* next;                  // after the last hit
    std::uint64_t serial;       // marks the macros found in it (seen_in_)
    bool previous_hit = false;  // the stretch before is a macro
    bool looks_up = false;      // a macro whose value is taken for each line was found
    std::size_t count() const { return static_cast<std::size_t>(next - hits); }
  };
  Line new_line(Hit* hits) { return {hits, hits, ++serial_}; }
  // The keyword slots of the macros one way takes.
  using Slots = keyword_table::Slots;

  template <bool kMarks>
  std::size_t expand_lines(std::string_view lines, DosTextWriter& out, std::uint64_t& taken_lines);

  bool take_stretch(Line& line, const Slots& slots, const char* text, std::size_t at,
                    std::size_t size, bool in_line);
  // Takes the values of the line's macros that are not fixed; `hits`: its hits.
  void end_line(const Line& line, const Hit* hits, std::size_t count);
  void take_values(const std::uint64_t (&look_up)[2]);
  // A line whose '%' go on past its first piece, `line`: scans the pieces from the '%' at
  // `at`, the first past it, and keeps every piece but the last in pieces_. The offset of the
  // line's end (or kNotTaken), and the last piece.
  struct PieceScan {
    std::size_t stop;
    Line last;
  };
  PieceScan scan_pieces(const char* text, std::size_t limit, std::size_t at, Line line);
  // The hits of a line's pieces from the `first`, with room for a piece's worth after them.
  Hit* line_hits(std::size_t first) {
    if (line_hits_.size() < first + kMacroCount) line_hits_.resize(first + kMacroCount);
    return line_hits_.data() + first;
  }
  template <class Put, class PutValue>
  const char* emit(const Hit* hits, std::size_t count, const char* text, const char* from, Put put,
                   PutValue put_value) const;

  MacroValues& values_;
  // What the one-pass way needs of each macro.
  struct Entry {
    std::string_view value;      // the fixed value, or the one taken for the line; 16 bytes
                                 // after it may be read
    std::uint8_t name_size = 0;  // percent signs included
  };
  std::array<Entry, kMacroCount> macros_{};
  Slots piece_slots_{};            // the macros take_piece may take
  Slots whole_slots_{};            // the macros expand_lines may take
  std::size_t longest_value_ = 0;  // of the values expand_lines may take
  // Whether a fixed value may hold codes ('|' or 0x0F; the others never do), once asked.
  bool coded_known_ = false, any_coded_ = false;
  static_assert(kMacroCount <= 128, "two 64-bit words hold a bit for each macro");
  std::array<bool, kMacroCount> looked_up_{};  // the macros whose values are taken for each line
  // By macro: the serial of the last line it was found in (a later occurrence stays as typed).
  std::array<std::uint64_t, kMacroCount> seen_in_{};
  std::uint64_t serial_ = 0;
  std::array<Hit, kMacroCount> hits_{};  // of the piece take_piece took
  std::size_t hit_count_ = 0;
  // expand_lines: the hits of each piece of a line, one piece after the other.
  std::vector<Hit> line_hits_;
  struct Piece {
    std::size_t first_hit = 0, count = 0;
    Line line{nullptr, nullptr, 0};
  };
  std::vector<Piece> pieces_;                   // a long line's pieces before its last
  std::array<std::string, kMacroCount> taken_;  // the values taken for the line, padded
  std::string out_;
};

}  // namespace tolvek
