#include "expand/one_pass.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "io/block_copy.h"
#include "io/find_bytes.h"

namespace tolvek {

namespace {

// No '%' seen yet in the piece.
constexpr std::size_t kNoPercent = ~std::size_t{0};
constexpr std::size_t kNotTaken = ~std::size_t{0};

// Calls at(offset) for each '%' of the line at `text` from offset `i` on, up to the line's end
// (its first CR or LF, or `limit`), until at() returns false or a '%' stands at `piece_end` or
// later. Returns the offset of the line's end, of the '%' where at() returned false, or of the
// first '%' from `piece_end` on.
template <class At>
TOLVEK_INLINE std::size_t scan_percents(const char* text, std::size_t i, std::size_t limit,
                                        std::size_t piece_end, At at) {
  // Whole blocks before piece_end; a block with the line's end ends the scan.
  const std::size_t before_piece_end = std::min(limit, piece_end);
  for (; i + kByteBlock <= before_piece_end; i += kByteBlock) {
    unsigned percents = byte_mask<'%'>(text + i);
    const unsigned ends = byte_mask<'\r', '\n'>(text + i);
    if (ends != 0) {
      for (percents &= (ends & (0u - ends)) - 1u; percents != 0; percents &= percents - 1) {
        const std::size_t p = i + static_cast<std::size_t>(std::countr_zero(percents));
        if (!at(p)) return p;
      }
      return i + static_cast<std::size_t>(std::countr_zero(ends));
    }
    for (; percents != 0; percents &= percents - 1) {
      const std::size_t p = i + static_cast<std::size_t>(std::countr_zero(percents));
      if (!at(p)) return p;
    }
  }
  // The bytes left before piece_end, then the first '%', CR or LF after it.
  for (; i < before_piece_end && text[i] != '\r' && text[i] != '\n'; ++i) {
    if (text[i] == '%' && !at(i)) return i;
  }
  if (i != before_piece_end) return i;
  return static_cast<std::size_t>(find_any_of<'%', '\r', '\n'>(text + i, text + limit) - text);
}
}  // namespace

OnePassScanner::OnePassScanner(const FixedValues& fixed, MacroValues& values)
    : values_(values), line_hits_(kMacroCount) {
  static_assert(FixedValues::kPadding >= 16, "copy_blocks reads 16 bytes after a value");
  std::array<std::uint8_t, kMacroCount> takes{};  // 1: in pieces; 2: whole lines too
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    Entry& e = macros_[i];
    e.name_size = static_cast<std::uint8_t>(kMacros[i].name.size());
    e.value = fixed.value(i);
    looked_up_[i] = !fixed.fixed(i);
    // The clock's values never hold a '%'; a caller's typed text is never searched. The lines
    // expand_lines takes are written as they stand, so it takes no value with a line feed.
    if (i < kFirstDiskMacro &&
        (kMacros[i].typed || !fixed.fixed(i) || e.value.find('%') == std::string_view::npos)) {
      takes[i] = e.value.find('\n') == std::string_view::npos ? 2 : 1;
      if (takes[i] == 2) longest_value_ = std::max(longest_value_, e.value.size());
    }
  }
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    const std::size_t slot = keyword_table::slot_of_macro(i);
    if (takes[i] >= 1) piece_slots_[slot] = static_cast<std::uint8_t>(i + 1);
    if (takes[i] == 2) whole_slots_[slot] = static_cast<std::uint8_t>(i + 1);
  }
}

// The stretch after the '%' at `at` in `text`, `size` characters long, among the macros of
// `slots`. `in_line`: 16 bytes may be read from the stretch.
TOLVEK_INLINE bool OnePassScanner::take_stretch(Line& line, const Slots& slots, const char* text,
                                                std::size_t at, std::size_t size, bool in_line) {
  const char* const stretch = text + at + 1;
  if (size - 1 >= kLongestKeyword || !keyword_byte(*stretch)) {
    if (size == 0) return false;  // "%%" swallows a '%' of its own
    line.previous_hit = false;    // inert
    return true;
  }
  const int found = find_keyword(slots, stretch, size, in_line);
  if (found < 0) {
    if (std::all_of(stretch, stretch + size, keyword_byte)) return false;
    line.previous_hit = false;  // inert
    return true;
  }
  if (line.previous_hit) return false;
  line.previous_hit = true;
  const auto macro = static_cast<std::size_t>(found);
  if (seen_in_[macro] != line.serial) {  // a later occurrence stays as typed
    seen_in_[macro] = line.serial;
    line.looks_up |= looked_up_[macro];
    *line.next++ = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(macro)};
  }
  return true;
}

TOLVEK_INLINE void OnePassScanner::end_line(const Line& line, const Hit* hits, std::size_t count) {
  if (!line.looks_up) return;
  // In list order, as the rules take them.
  std::uint64_t look_up[2] = {0, 0};
  for (std::size_t h = 0; h < count; ++h) {
    const std::size_t macro = hits[h].macro;
    if (looked_up_[macro]) look_up[macro / 64] |= std::uint64_t{1} << (macro % 64);
  }
  take_values(look_up);
}

void OnePassScanner::take_values(const std::uint64_t (&look_up)[2]) {
  for (std::size_t word = 0; word < 2; ++word) {
    for (std::uint64_t bits = look_up[word]; bits != 0; bits &= bits - 1) {
      const std::size_t macro = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      std::string& value = taken_[macro];
      value.assign(values_.value(macro));  // into the room it has, padding included
      macros_[macro].value = padded(value);
      longest_value_ = std::max(longest_value_, macros_[macro].value.size());
    }
  }
}

bool OnePassScanner::take_piece(const char* text, const char* end, const std::uint32_t* percents,
                                std::size_t count) {
  Line line = new_line(hits_.data());
  for (std::size_t m = 0; m + 1 < count; ++m) {
    const std::size_t at = percents[m];
    if (!take_stretch(line, piece_slots_, text, at, percents[m + 1] - at - 1,
                      text + at + 17 <= end))
      return false;
  }
  hit_count_ = line.count();
  end_line(line, line.hits, hit_count_);
  return true;
}

// Puts what stands from `from` up to each macro found in `text`, then its value (put_value,
// with the macro); returns where the text after the last of them begins.
template <class Put, class PutValue>
TOLVEK_INLINE const char* OnePassScanner::emit(const Hit* hits, std::size_t count, const char* text,
                                               const char* from, Put put,
                                               PutValue put_value) const {
  for (std::size_t h = 0; h < count; ++h) {
    const Hit hit = hits[h];
    const Entry& e = macros_[hit.macro];
    put(from, text + hit.at);
    put_value(e.value.data(), e.value.data() + e.value.size(), hit.macro);
    from = text + hit.at + e.name_size;
  }
  return from;
}

void OnePassScanner::expand(std::string& piece, std::vector<ValueSpan>* values) {
  if (hit_count_ == 0) return;
  std::string& out = out_;
  out.clear();
  const char* const end = piece.data() + piece.size();
  const auto put = [&](const char* b, const char* e) {
    out.append(b, static_cast<std::size_t>(e - b));
  };
  const char* rest =
      emit(hits_.data(), hit_count_, piece.data(), piece.data(), put,
           [&](const char* b, const char* e, std::size_t macro) {
             if (values != nullptr && b != e)
               values->push_back({out.size(), out.size() + static_cast<std::size_t>(e - b),
                                  kMacros[macro].typed});
             put(b, e);
           });
  out.append(rest, static_cast<std::size_t>(end - rest));
  piece.swap(out);
}

OnePassScanner::PieceScan OnePassScanner::scan_pieces(const char* text, std::size_t limit,
                                                      std::size_t at, Line line) {
  pieces_.clear();
  std::size_t first_hit = 0, piece_end = kLinePiece, last = kNoPercent;
  bool taken = true;
  const std::size_t stop = scan_percents(text, at, limit, limit, [&](std::size_t p) {
    if (p >= piece_end) {  // the first '%' of a later piece: the one before is kept
      pieces_.push_back({first_hit, line.count(), line});
      while (p >= piece_end) piece_end += kLinePiece;
      first_hit += line.count();
      line = new_line(line_hits(first_hit));
      last = kNoPercent;
    }
    if (last != kNoPercent && !take_stretch(line, whole_slots_, text, last, p - last - 1, true))
      return taken = false;
    last = p;
    return true;
  });
  return {taken ? stop : kNotTaken, line};
}

std::size_t OnePassScanner::expand_lines(std::string_view lines, DosTextWriter& out,
                                         std::uint64_t& taken_lines) {
  // A sink told only of values that may hold codes needs no marks where none may (asked once).
  if (out.marks_only_coded() && !coded_known_) {
    for (std::size_t i = 0; i < kMacroCount; ++i) {
      const std::string_view v = macros_[i].value;
      any_coded_ = any_coded_ ||
                   (!looked_up_[i] && DosTextWriter::holds_codes(v.data(), v.data() + v.size()));
    }
    coded_known_ = true;
  }
  const bool marks = out.marks_values() && (!out.marks_only_coded() || any_coded_);
  return marks ? expand_lines<true>(lines, out, taken_lines)
               : expand_lines<false>(lines, out, taken_lines);
}

// kMarks: the values written are marked for the writer's sink.
template <bool kMarks>
std::size_t OnePassScanner::expand_lines(std::string_view lines, DosTextWriter& out,
                                         std::uint64_t& taken_lines) {
  if (lines.empty()) return 0;
  const char* const begin = lines.data();
  const char* const end = begin + lines.size();
  const char* text = begin;
  const char* pending = begin;  // read and not yet written: it stands in the output as it is
  const auto put = [&out](const char* b, const char* e) {
    out.write_verbatim({b, static_cast<std::size_t>(e - b)});
  };
  const auto put_value = [&](const char* b, const char* e, [[maybe_unused]] std::size_t macro) {
    if constexpr (kMarks) {
      out.write_value_verbatim({b, static_cast<std::size_t>(e - b)}, kMacros[macro].typed);
    } else {
      put(b, e);
    }
  };
  // The serial numbers of the lines and where their hits go, as locals while the loop runs;
  // scan_pieces works on the members, so they are handed over around it.
  std::uint64_t serial = serial_;
  Hit* first_hits = line_hits_.data();
  while (text != end) {
    // The line's '%' up to its end, its first CR or LF: each stretch is taken as soon as the
    // '%' that ends it is found. A '%' past the first piece hands the line to scan_pieces.
    const std::size_t limit = static_cast<std::size_t>(end - text);
    Line line{first_hits, first_hits, ++serial};
    std::size_t last = kNoPercent;
    bool taken = true;
    std::size_t stop = scan_percents(text, 0, limit, kLinePiece, [&](std::size_t at) {
      if (last != kNoPercent &&
          !take_stretch(line, whole_slots_, text, last, at - last - 1, text + last + 17 <= end))
        return taken = false;
      last = at;
      return true;
    });
    const bool pieces = taken && stop < limit && text[stop] == '%';
    if (pieces) {
      serial_ = serial;
      const PieceScan scan = scan_pieces(text, limit, stop, line);
      serial = serial_;
      first_hits = line_hits_.data();  // the pieces may have moved them
      stop = scan.stop;
      line = scan.last;
    }
    if (!taken || stop == kNotTaken || stop == limit) break;
    // Carriage returns are dropped when read: only one, right before the line feed, keeps the
    // line what it is in the file.
    const bool crlf = text[stop] == '\r';
    if (crlf && !(stop + 1 < limit && text[stop + 1] == '\n')) break;
    const std::size_t lf = stop + (crlf ? 1 : 0);
    // The values of every piece, then the line straight into the write buffer where it has
    // room for all of it, and 16 bytes more for the blocks.
    std::size_t hits = line.count();
    for (const Piece& p : pieces_) {
      end_line(p.line, line_hits_.data() + p.first_hit, p.count);
      hits += p.count;
    }
    end_line(line, line.hits, line.count());
    if (hits != 0 || !crlf) {
      const std::size_t size =
          static_cast<std::size_t>(text + lf + 1 - pending) + 1 + hits * longest_value_ + 16;
      char* to = out.room(size);
      const auto write = [&](const Hit* first, std::size_t count) {
        if (to != nullptr) {
          const auto copy = [&to](const char* b, const char* e) {
            to = copy_blocks(to, b, static_cast<std::size_t>(e - b));
          };
          pending = emit(first, count, text, pending, copy,
                         [&](const char* b, const char* e, [[maybe_unused]] std::size_t macro) {
                           [[maybe_unused]] char* const value = to;
                           copy(b, e);
                           if constexpr (kMarks) out.mark_value(value, to, kMacros[macro].typed);
                         });
        } else {
          pending = emit(first, count, text, pending, put, put_value);
        }
      };
      if (pieces) {
        for (const Piece& p : pieces_) write(line_hits_.data() + p.first_hit, p.count);
      }
      write(line.hits, line.count());
      if (!crlf) {  // a bare LF: the line and CR LF
        if (to != nullptr) {
          to = copy_blocks(to, pending, static_cast<std::size_t>(text + lf - pending));
          *to++ = '\r';
          *to++ = '\n';
        } else {
          put(pending, text + lf);
          out.write_verbatim("\r\n");
        }
        pending = text + lf + 1;
      }
      if (to != nullptr) out.advance(to);
    }
    if (pieces) pieces_.clear();
    text += lf + 1;
    ++taken_lines;
  }
  serial_ = serial;
  pieces_.clear();  // a long line the other ways take
  if (pending != text) put(pending, text);
  return static_cast<std::size_t>(text - begin);
}

}  // namespace tolvek
