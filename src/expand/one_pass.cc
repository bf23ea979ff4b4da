#include "expand/one_pass.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/block_copy.h"
#include "expand/line_percents.h"

namespace tolvek {

namespace {
// The slots of every macro but the disks', and the keywords' sizes, percent signs included.
constexpr keyword_table::Slots kButDisks = [] {
  keyword_table::Slots slots{};
  for (std::size_t i = 0; i < kFirstDiskMacro; ++i)
    slots[keyword_table::slot_of_macro(i)] = static_cast<std::uint8_t>(i + 1);
  return slots;
}();
constexpr std::array<std::uint8_t, kMacroCount> kNameSizes = [] {
  std::array<std::uint8_t, kMacroCount> sizes{};
  for (std::size_t i = 0; i < kMacroCount; ++i)
    sizes[i] = static_cast<std::uint8_t>(kMacros[i].name.size());
  return sizes;
}();
}  // namespace

// Every macro but the disks' is taken until its value, when first found, says otherwise; the
// common line's stage knows a fixed value once it is learned.
OnePassScanner::OnePassScanner(const FixedValues& fixed, MacroValues& values)
    : fixed_(fixed),
      values_(values),
      name_size_(kNameSizes),
      piece_slots_(kButDisks),
      whole_slots_(kButDisks) {
  for (std::size_t i = 0; i < kMacroCount; ++i) looked_up_[i] = !fixed.fixed(i);
}

// A fixed value, the first time its macro is found. The clock's values never hold a '%'; a
// caller's typed text is never searched; any other value with a '%' that later macros would
// see leaves the macro to the full rules. The lines expand_lines takes are written as they
// stand, so a value with a line feed leaves it to the pieces.
[[gnu::noinline]] OnePassScanner::Taken OnePassScanner::learn(std::size_t macro) {
  const PaddedText value = value_of_[macro] = fixed_.value(macro);
  known_[macro] = true;
  const std::size_t slot = keyword_table::slot_of_macro(macro);
  if (!kMacros[macro].typed && value.view().find('%') != std::string_view::npos) {
    piece_slots_[slot] = whole_slots_[slot] = fixed_slots_[slot] = 0;
    return Taken::by_none;
  }
  if (value.view().find('\n') != std::string_view::npos) {
    whole_slots_[slot] = fixed_slots_[slot] = 0;
    return Taken::in_pieces;
  }
  fixed_slots_[slot] = static_cast<std::uint8_t>(macro + 1);
  longest_value_ = std::max(longest_value_, value.size());
  return Taken::in_lines;
}

// A stretch that names no macro the common line's stage knows: a fixed value's macro found
// for the first time is learned, and known from then on when its value lets whole lines take
// it. kNotOnePass for any other.
[[gnu::noinline]] std::ptrdiff_t OnePassScanner::first_found(const char* stretch,
                                                             std::size_t size) {
  if (size == 0 || size > kLongestKeyword) return kNotOnePass;
  const std::ptrdiff_t found = find_keyword(whole_slots_, stretch, size);
  if (found < 0) return kNotOnePass;
  const auto macro = static_cast<std::size_t>(found);
  if (looked_up_[macro] || known_[macro] || learn(macro) != Taken::in_lines) return kNotOnePass;
  return found;
}

TOLVEK_INLINE std::ptrdiff_t OnePassScanner::classify(const Slots& slots, const char* stretch,
                                                      std::size_t size) {
  if (size - 1 >= kLongestKeyword || !keyword_byte(*stretch))
    return size == 0 ? kNotOnePass : kInert;  // "%%" swallows a '%' of its own
  if (const std::ptrdiff_t found = find_keyword(slots, stretch, size); found >= 0) return found;
  return std::all_of(stretch, stretch + size, keyword_byte) ? kNotOnePass : kInert;
}

// The scan of one line, '%' by '%', a block at a time, up to its end: its first CR or LF, which
// the last line's line feed and the slack after it make sure a block finds. Each stretch between
// two '%' is taken as its second '%' is found; no two macros may share a '%'. next() tells what
// comes next: the first occurrence of a macro in a piece (`at` its first '%', `macro`), the first
// '%' of a later piece (first occurrences start again there), the line's end (`at` its CR or LF),
// or a stretch the one-pass way does not take. The caller's loop keeps its own state in locals.
template <class Blocks>
class OnePassScanner::LineScan {
 public:
  enum class Event { hit, piece, end, not_one_pass };

  LineScan(OnePassScanner& scanner, const Slots& slots, const char* text)
      : scanner_(scanner), slots_(slots), block_(text), piece_end_(text + kLinePiece) {
    ++scanner_.serial_;
  }

  Event next() {
    for (;;) {
      for (std::uint32_t& percents = block_.percents; percents != 0;) {
        const char* const p = block_.at + Blocks::lowest(percents);
        percents = Blocks::without_lowest(percents);
        if (p >= piece_end_) [[unlikely]] {
          while (p >= piece_end_) piece_end_ += kLinePiece;
          ++scanner_.serial_;
          last_ = p;
          previous_hit_ = false;
          return Event::piece;
        }
        const char* const open = last_;
        last_ = p;
        if (open == nullptr) continue;
        const std::ptrdiff_t kind =
            classify(slots_, open + 1, static_cast<std::size_t>(p - open - 1));
        if (kind == kInert) {
          previous_hit_ = false;
          continue;
        }
        if (kind == kNotOnePass || previous_hit_) {
          at = open;  // the stretch, for the caller to look at again
          return Event::not_one_pass;
        }
        previous_hit_ = true;
        macro = static_cast<std::size_t>(kind);
        std::uint64_t& seen = scanner_.seen_in_[macro];
        if (seen == scanner_.serial_) continue;  // a later occurrence stays as typed
        seen = scanner_.serial_;
        at = open;
        return Event::hit;
      }
      if (block_.ends != 0) {
        at = block_.end();
        return Event::end;
      }
      block_.next();
    }
  }

  const char* at = nullptr;
  std::size_t macro = 0;
  const char* last() const { return last_; }

 private:
  OnePassScanner& scanner_;
  const Slots& slots_;
  LineBlock<Blocks> block_;
  const char* last_ = nullptr;  // the last '%' of the piece so far
  const char* piece_end_;
  bool previous_hit_ = false;  // the stretch before is a macro
};

// The common line: each value written as its macro is found, straight into the write buffer.
// Only the fixed values learned so far are known to this stage: a line with any other macro
// (one not met before, the clock's, the disks'), or with a stretch the one-pass way may not
// take, or that does not fit the buffer's room, is handed over to the two-phase stage; nothing
// of it is kept.
template <class Blocks>
TOLVEK_INLINE OnePassScanner::Written OnePassScanner::write_on_the_way(const char* text, char*& out,
                                                                       const char*& from,
                                                                       const char* const limit) {
  using Event = typename LineScan<Blocks>::Event;
  char* to = out;
  const char* pending = from;
  const auto fits = [&](std::size_t size) { return size <= static_cast<std::size_t>(limit - to); };
  LineScan<Blocks> scan(*this, fixed_slots_, text);
  for (Event e; (e = scan.next()) != Event::end;) {
    if (e == Event::piece) continue;
    if (e == Event::not_one_pass) {
      // Perhaps a fixed value's macro met for the first time: the caller looks.
      return {Scan::refused, scan.at, static_cast<std::size_t>(scan.last() - scan.at - 1)};
    }
    const PaddedText value = value_of_[scan.macro];
    const auto before = static_cast<std::size_t>(scan.at - pending);
    if (!fits(before + value.size())) return {Scan::handed_over, nullptr};
    to = copy_blocks<Blocks>(to, pending, before);
    to = copy_blocks<Blocks>(to, value.data(), value.size());
    pending = scan.at + name_size_[scan.macro];
  }
  // Carriage returns are dropped when read: only one, right before the line feed, keeps the
  // line what it is in the file. A bare LF is written as CR LF.
  const char* const end = scan.at;
  if (*end == '\r') {
    if (end[1] != '\n') return {Scan::handed_over, nullptr};  // the next stage tells
  } else {
    const auto before = static_cast<std::size_t>(end - pending);
    if (!fits(before + 2)) return {Scan::handed_over, nullptr};
    to = copy_blocks<Blocks>(to, pending, before);
    *to++ = '\r';
    *to++ = '\n';
    pending = end + 1;
  }
  out = to;
  from = pending;
  return {Scan::taken, end + (*end == '\r' ? 2 : 1)};
}

// The line in two phases: its hits first, then the values not fixed, in list order once a
// piece, as the rules take them; then the line, with every value marked when `marks`.
OnePassScanner::Written OnePassScanner::write_in_two_phases(const char* text, Output& o,
                                                            bool marks) {
  using Blocks = NarrowBlocks;  // the rare line: the narrow blocks serve
  using Event = LineScan<Blocks>::Event;
  std::size_t count = 0;
  piece_starts_.clear();
  LineScan<Blocks> scan(*this, whole_slots_, text);
  for (Event e; (e = scan.next()) != Event::end;) {
    if (e == Event::not_one_pass) return {Scan::not_one_pass, nullptr};
    if (e == Event::piece) {
      piece_starts_.push_back(count);
      continue;
    }
    if (!looked_up_[scan.macro] && !known_[scan.macro] && learn(scan.macro) != Taken::in_lines)
      return {Scan::not_one_pass, nullptr};
    if (count == line_hits_.size()) line_hits_.resize(std::max<std::size_t>(2 * count, 64));
    line_hits_[count++] = {static_cast<std::uint32_t>(scan.at - text),
                           static_cast<std::uint32_t>(scan.macro)};
  }
  const char* const end = scan.at;
  const bool crlf = *end == '\r';
  if (crlf && end[1] != '\n') return {Scan::not_one_pass, nullptr};
  const Hit* const hits = line_hits_.data();
  std::size_t first = 0;
  for (const std::size_t start : piece_starts_) {
    take_values(hits + first, hits + start);
    first = start;
  }
  take_values(hits + first, hits + count);

  DosTextWriter& out = o.out;
  out.advance(o.to);
  const char* const lf = end + (crlf ? 1 : 0);
  char* to = out.room(static_cast<std::size_t>(lf + 1 - o.pending) + 1 + count * longest_value_);
  if (to != nullptr) {  // straight into the write buffer
    const auto copy = [&to](const char* b, const char* e) {
      to = copy_blocks<Blocks>(to, b, static_cast<std::size_t>(e - b));
    };
    o.pending = emit(hits, count, text, o.pending, copy,
                     [&](const char* b, const char* e, std::size_t macro) {
                       char* const value = to;
                       copy(b, e);
                       if (marks) out.mark_value(value, to, kMacros[macro].typed);
                     });
    if (!crlf) {
      copy(o.pending, lf);
      *to++ = '\r';
      *to++ = '\n';
      o.pending = lf + 1;
    }
    out.advance(to);
  } else {  // a line longer than the buffer
    const auto put = [&out](const char* b, const char* e) {
      out.write_verbatim({b, static_cast<std::size_t>(e - b)});
    };
    o.pending = emit(hits, count, text, o.pending, put,
                     [&](const char* b, const char* e, std::size_t macro) {
                       const std::string_view v(b, static_cast<std::size_t>(e - b));
                       if (marks) {
                         out.write_value_verbatim(v, kMacros[macro].typed);
                       } else {
                         out.write_verbatim(v);
                       }
                     });
    if (!crlf) {
      put(o.pending, lf);
      out.write_verbatim("\r\n");
      o.pending = lf + 1;
    }
  }
  o.to = out.room(0);
  o.limit = out.room_end();
  return {Scan::taken, lf + 1};
}

void OnePassScanner::take_values(const Hit* first, const Hit* last) {
  std::uint64_t look_up[2] = {0, 0};
  static_assert(kMacroCount <= 128, "two 64-bit words hold a bit for each macro");
  for (const Hit* h = first; h != last; ++h) {
    if (looked_up_[h->macro]) look_up[h->macro / 64] |= std::uint64_t{1} << (h->macro % 64);
  }
  for (std::size_t word = 0; word < 2; ++word) {
    for (std::uint64_t bits = look_up[word]; bits != 0; bits &= bits - 1) {
      const std::size_t macro = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      taken_[macro].assign(values_.value(macro));
      value_of_[macro] = taken_[macro].text();
      longest_value_ = std::max(longest_value_, value_of_[macro].size());
    }
  }
}

bool OnePassScanner::take_piece(PaddedText piece, const std::uint32_t* percents,
                                std::size_t count) {
  const std::uint64_t serial = ++serial_;
  std::size_t hits = 0;
  bool previous_hit = false;
  for (std::size_t m = 0; m + 1 < count; ++m) {
    const std::size_t at = percents[m];
    const std::ptrdiff_t kind =
        classify(piece_slots_, piece.data() + at + 1, percents[m + 1] - at - 1);
    if (kind == kInert) {
      previous_hit = false;
      continue;
    }
    if (kind == kNotOnePass || previous_hit) return false;
    previous_hit = true;
    const auto macro = static_cast<std::size_t>(kind);
    if (seen_in_[macro] == serial) continue;  // a later occurrence stays as typed
    seen_in_[macro] = serial;
    if (!looked_up_[macro] && !known_[macro] && learn(macro) == Taken::by_none) return false;
    hits_[hits++] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(macro)};
  }
  hit_count_ = hits;
  take_values(hits_.data(), hits_.data() + hits);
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
    const PaddedText value = value_of_[hit.macro];
    put(from, text + hit.at);
    put_value(value.begin(), value.end(), hit.macro);
    from = text + hit.at + name_size_[hit.macro];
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

// The lines from `text` on that the on-the-way stage takes, up to `end`; returns where the first
// it hands over begins, or `end`.
template <class Blocks>
TOLVEK_INLINE const char* OnePassScanner::lines_on_the_way(const char* text, const char* end,
                                                           Output& o, std::uint64_t& taken_lines) {
  // Kept in locals: the bytes written could be any of `o`'s.
  char* to = o.to;
  const char* pending = o.pending;
  const char* const limit = o.limit;
  std::uint64_t lines = 0;
  while (text != end) {
    const Written w = write_on_the_way<Blocks>(text, to, pending, limit);
    // A fixed value's macro met for the first time: learned, and the line scanned again.
    if (w.how == Scan::refused && first_found(w.next + 1, w.size) >= 0) continue;
    if (w.how != Scan::taken) break;
    text = w.next;
    ++lines;
  }
  o.to = to;
  o.pending = pending;
  taken_lines += lines;
  return text;
}

#if defined(TOLVEK_WIDE_SCAN)
// Compiled for AVX2, everything it calls inlined: the wide blocks' moves too.
[[gnu::flatten]] TOLVEK_WIDE_TARGET const char* OnePassScanner::lines_on_the_way_wide(
    const char* text, const char* end, Output& o, std::uint64_t& taken_lines) {
  return lines_on_the_way<WideBlocks>(text, end, o, taken_lines);
}
#endif

std::size_t OnePassScanner::expand_lines(PaddedText lines, DosTextWriter& out,
                                         std::uint64_t& taken_lines) {
  // A sink told only of values that may hold codes needs no marks where none may.
  const bool marks = out.marks_values() && (!out.marks_only_coded() || fixed_.any_coded());
  // Line after line, by the first stage that takes it (with marks, the two-phase one), until
  // one is for the other ways.
  Output o{out, out.room(0), out.room_end(), lines.begin()};
  const char* text = lines.begin();
  while (text != lines.end() && o.to != nullptr) {
    if (!marks) {
#if defined(TOLVEK_WIDE_SCAN)
      text = wide_scans() ? lines_on_the_way_wide(text, lines.end(), o, taken_lines)
                          : lines_on_the_way<NarrowBlocks>(text, lines.end(), o, taken_lines);
#else
      text = lines_on_the_way<NarrowBlocks>(text, lines.end(), o, taken_lines);
#endif
      if (text == lines.end()) break;
    }
    const Written w = write_in_two_phases(text, o, marks);
    if (w.how != Scan::taken) break;
    text = w.next;
    ++taken_lines;
  }
  if (o.to == nullptr) return static_cast<std::size_t>(text - lines.begin());  // a failed write
  out.advance(o.to);
  if (o.pending != text)
    out.write_verbatim({o.pending, static_cast<std::size_t>(text - o.pending)});
  return static_cast<std::size_t>(text - lines.begin());
}

}  // namespace tolvek
