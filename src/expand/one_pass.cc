#include "expand/one_pass.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "expand/keyword_table.h"
#include "io/find_bytes.h"

namespace tolvek {

namespace {
// Copies the short pieces a line is made of without a call, longer ones with memcpy. With
// `readable`, 16 bytes may be read from `from` and written at `to`: up to 16 go as one block.
TOLVEK_INLINE char* copy_piece(char* to, const char* from, std::size_t n, bool readable) {
  if (readable && n <= 16) {
    std::memcpy(to, from, 16);
  } else if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {  // two words that may overlap
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n != 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
  return to + n;
}
}  // namespace

OnePassScanner::OnePassScanner(const FixedValues& fixed, MacroValues& values)
    : values_(values), line_hits_(kMacroCount) {
  static_assert(FixedValues::kPadding >= 16, "copy_piece reads 16 bytes after a padded value");
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    Entry& e = macros_[i];
    e.name_size = static_cast<std::uint8_t>(kMacros[i].name.size());
    e.value = fixed.value(i);
    e.padded = fixed.fixed(i);
    if (!fixed.fixed(i)) looked_up_[i / 64] |= std::uint64_t{1} << (i % 64);
    // The clock's values never hold a '%'; a caller's typed text is never searched. The lines
    // expand_lines takes are written as they stand, so it takes no value with a line feed.
    if (i < kFirstDiskMacro &&
        (kMacros[i].typed || !fixed.fixed(i) || e.value.find('%') == std::string_view::npos))
      e.takes = e.value.find('\n') == std::string_view::npos ? kInPieces | kWhole : kInPieces;
  }
}

// The stretch after the '%' at `at` in `text`, `size` characters long; the text may be read up
// to `text_end`.
TOLVEK_INLINE bool OnePassScanner::take_stretch(Line& line, const char* text, std::uint32_t at,
                                                std::size_t size, const char* text_end) const {
  const char* const stretch = text + at + 1;
  if (size == 0) return false;  // "%%" swallows a '%' of its own
  const int found = size > kLongestKeyword || !keyword_byte(*stretch) ? -2
                    : size == 1                                       ? -1
                                : find_keyword(stretch, size, stretch + 16 <= text_end);
  if (found == -2 || (found == -1 && !std::all_of(stretch, stretch + size, keyword_byte))) {
    line.previous_hit = false;  // inert
    return true;
  }
  if (found < 0 || line.previous_hit) return false;
  const auto macro = static_cast<std::size_t>(found);
  const Entry& e = macros_[macro];
  if ((e.takes & line.takes) == 0) return false;
  line.previous_hit = true;
  const std::uint64_t bit = std::uint64_t{1} << (macro % 64);
  if ((line.seen[macro / 64] & bit) == 0) {  // a later occurrence stays as typed
    line.seen[macro / 64] |= bit;
    line.hits[line.count++] = {at, static_cast<std::uint32_t>(macro)};
    line.growth += e.value.size() - e.name_size;  // take_values puts a new value's size right
  }
  return true;
}

TOLVEK_INLINE void OnePassScanner::end_line(Line& line) {
  const std::uint64_t look_up[2] = {line.seen[0] & looked_up_[0], line.seen[1] & looked_up_[1]};
  if ((look_up[0] | look_up[1]) != 0) take_values(look_up, line);
}

void OnePassScanner::take_values(const std::uint64_t (&look_up)[2], Line& line) {
  for (std::size_t word = 0; word < 2; ++word) {
    for (std::uint64_t bits = look_up[word]; bits != 0; bits &= bits - 1) {
      const std::size_t macro = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      Entry& e = macros_[macro];
      line.growth -= e.value.size();
      taken_[macro] = values_.value(macro);
      e.value = taken_[macro];
      line.growth += e.value.size();
    }
  }
}

bool OnePassScanner::take_piece(const char* text, const char* end, const std::uint32_t* percents,
                                std::size_t count) {
  Line line{hits_.data(), kInPieces};
  for (std::size_t m = 0; m + 1 < count; ++m) {
    if (!take_stretch(line, text, percents[m], percents[m + 1] - percents[m] - 1, end))
      return false;
  }
  end_line(line);
  hit_count_ = line.count;
  return true;
}

// What emit puts: from `from` up to the end of the last macro in `text`, expanded.
std::size_t OnePassScanner::expanded_size(const Line& line, const Hit* hits, const char* from,
                                          const char* text) const {
  const Hit last = hits[line.count - 1];
  return static_cast<std::size_t>(text - from) + last.at + macros_[last.macro].name_size +
         line.growth;
}

// Puts what stands from `from` up to each macro found in `text`, then its value; returns where
// the text after the last of them begins. put(begin, end, readable) is told whether 16 bytes
// may be read from `begin`: text that far before `text_end`, or a padded value.
template <class Put>
TOLVEK_INLINE const char* OnePassScanner::emit(const Hit* hits, std::size_t count, const char* text,
                                               const char* text_end, const char* from,
                                               Put put) const {
  for (std::size_t h = 0; h < count; ++h) {
    const Hit hit = hits[h];
    const Entry& e = macros_[hit.macro];
    put(from, text + hit.at, from + 16 <= text_end);
    put(e.value.data(), e.value.data() + e.value.size(), e.padded);
    from = text + hit.at + e.name_size;
  }
  return from;
}

void OnePassScanner::expand(std::string& piece) {
  if (hit_count_ == 0) return;
  std::string& out = out_;
  out.clear();
  const char* const end = piece.data() + piece.size();
  const char* rest = emit(
      hits_.data(), hit_count_, piece.data(), end, piece.data(),
      [&](const char* b, const char* e, bool) { out.append(b, static_cast<std::size_t>(e - b)); });
  out.append(rest, static_cast<std::size_t>(end - rest));
  piece.swap(out);
}

std::size_t OnePassScanner::expand_lines(std::string_view lines, DosTextWriter& out,
                                         std::uint64_t& taken_lines) {
  if (lines.empty()) return 0;
  const char* const begin = lines.data();
  const char* const end = begin + lines.size();
  const char* text = begin;
  const char* pending = begin;  // read and not yet written: it stands in the output as it is
  const auto put = [&out](const char* b, const char* e, bool = false) {
    out.write_verbatim({b, static_cast<std::size_t>(e - b)});
  };
  while (text != end) {
    // The line's '%' up to its end, its first CR or LF, piece by piece: each stretch is taken
    // as soon as the '%' that ends it is found, and a stretch never runs into the next piece.
    const std::size_t limit = static_cast<std::size_t>(end - text);
    std::size_t stop = limit, i = 0;
    std::int64_t last = -1;  // the '%' before in the piece, or -1
    bool taken = true;
    // The pieces before the last are kept in pieces_, their hits one after the other.
    std::size_t piece_end = kLinePiece, first_hit = 0;
    pieces_.clear();
    Line line{line_hits_.data(), kWhole};
    // The first '%' of a later piece: the piece before is kept, the scan starts afresh.
    const auto next_piece = [&](std::size_t at) TOLVEK_COLD_LAMBDA {
      pieces_.push_back({first_hit, line});
      while (at >= piece_end) piece_end += kLinePiece;
      first_hit += line.count;
      line = Line{line_hits(first_hit), kWhole};
      last = -1;
    };
    const auto percent_at = [&](std::size_t at) {
      if (at >= piece_end) [[unlikely]]
        next_piece(at);
      if (last >= 0)
        taken = taken && take_stretch(line, text, static_cast<std::uint32_t>(last),
                                      at - static_cast<std::size_t>(last) - 1, end);
      last = static_cast<std::int64_t>(at);
    };
    for (; i + kByteBlock <= limit; i += kByteBlock) {
      unsigned percents = byte_mask<'%'>(text + i);
      const unsigned ends = byte_mask<'\r', '\n'>(text + i);
      if (ends != 0) {
        percents &= (ends & (0u - ends)) - 1u;
        stop = i + static_cast<std::size_t>(std::countr_zero(ends));
      }
      for (; percents != 0; percents &= percents - 1)
        percent_at(i + static_cast<std::size_t>(std::countr_zero(percents)));
      if (ends != 0 || !taken) break;
    }
    if (stop == limit && taken) {
      for (; i < limit && text[i] != '\r' && text[i] != '\n'; ++i) {
        if (text[i] == '%') percent_at(i);
      }
      stop = i;
    }
    // Carriage returns are dropped when read: only one, right before the line feed, keeps the
    // line what it is in the file.
    const bool dos_line = stop + 1 < limit && text[stop] == '\r' && text[stop + 1] == '\n';
    if (!taken || stop == limit || (text[stop] == '\r' && !dos_line)) break;
    const std::size_t lf = stop + (dos_line ? 1 : 0);
    const auto write_piece = [&](Line& piece, std::size_t first) {
      if (piece.count == 0) return;
      end_line(piece);
      const Hit* const hits = line_hits_.data() + first;
      // Straight into the write buffer where it has room for all of it, and 16 bytes more.
      if (char* to = out.room(expanded_size(piece, hits, pending, text) + 16)) {
        pending = emit(hits, piece.count, text, end, pending,
                       [&to](const char* b, const char* e, bool r) {
                         to = copy_piece(to, b, static_cast<std::size_t>(e - b), r);
                       });
        out.advance(to);
      } else {
        pending = emit(hits, piece.count, text, end, pending, put);
      }
    };
    for (Piece& piece : pieces_) write_piece(piece.line, piece.first_hit);
    write_piece(line, first_hit);
    if (!dos_line) {
      put(pending, text + lf);
      out.write_verbatim("\r\n");
      pending = text + lf + 1;
    }
    text += lf + 1;
    ++taken_lines;
  }
  if (pending != text) put(pending, text);
  return static_cast<std::size_t>(text - begin);
}

}  // namespace tolvek
