#include "expand/full_rules.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/find_bytes.h"
#include "expand/keyword_table.h"

namespace tolvek {

namespace {
bool can_start_keyword(char c) {
  return fold(c) >= 'A' && fold(c) <= 'Z';
}

// Brings the values' stretches of a line up to date when `size` bytes at `pos` become `value`: a
// stretch cut by them keeps what is left of it, and the value is one of its own.
void replace_spans(std::vector<ValueSpan>& spans, std::size_t pos, std::size_t size,
                   std::size_t value, bool typed) {
  const std::size_t end = pos + size;
  std::vector<ValueSpan> kept;
  kept.reserve(spans.size() + 2);
  bool placed = false;
  const auto place = [&] {
    if (!placed && value != 0) kept.push_back({pos, pos + value, typed});
    placed = true;
  };
  for (const ValueSpan& s : spans) {
    if (s.begin < pos) kept.push_back({s.begin, std::min(s.end, pos), s.typed});
    if (s.end > end) {
      place();
      kept.push_back({std::max(s.begin, end) - size + value, s.end - size + value, s.typed});
    }
  }
  place();
  spans.swap(kept);
}

bool folded_equal(const char* text, std::string_view keyword) {
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (fold(text[i]) != keyword[i]) return false;
  }
  return true;
}
}  // namespace

// Marks the '%' of the line at the offsets `percents`, and looks up the stretches between them.
void FullRules::scan(const std::string& line, const std::uint32_t* percents, std::size_t count) {
  marks_.clear();
  for (std::size_t i = 0; i < count; ++i) marks_.push_back({percents[i], -1});
  if (!typed_.empty()) seal_typed_text();
  for (std::size_t m = 0; m + 1 < marks_.size(); ++m) {
    if (marks_[m].hit != kSealed) marks_[m].hit = lookup_between(line, m);
  }
}

// Drops the marks that stand in typed text and seals the stretches that run through it.
void FullRules::seal_typed_text() {
  std::size_t r = 0, kept = 0;
  for (const Mark mark : marks_) {
    while (r < typed_.size() && typed_[r].end <= mark.pos) ++r;
    if (r < typed_.size() && typed_[r].begin <= mark.pos) continue;
    marks_[kept++] = mark;
  }
  marks_.resize(kept);
  r = 0;
  for (std::size_t m = 0; m + 1 < marks_.size(); ++m) {
    while (r < typed_.size() && typed_[r].end <= marks_[m].pos) ++r;
    if (r < typed_.size() && typed_[r].begin < marks_[m + 1].pos) marks_[m].hit = kSealed;
  }
}

// Whether `text` stands in the line somewhere without a byte of typed text in it.
bool FullRules::holds_outside_typed(const std::string& line, std::string_view text) const {
  for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) {
    const bool overlaps = std::any_of(typed_.begin(), typed_.end(), [&](const Range& r) {
      return r.begin < at + text.size() && at < r.end;
    });
    if (!overlaps) return true;
  }
  return false;
}

int FullRules::lookup_between(const std::string& line, std::size_t m) const {
  const std::size_t begin = marks_[m].pos + 1u;
  const std::size_t size = marks_[m + 1].pos - begin;
  if (size == 0 || !can_start_keyword(line[begin])) return -1;
  return find_keyword(std::string_view(line.data() + begin, size));
}

// The index into marks_ of the '%' where the scanning rule finds the macro, or npos.
std::size_t FullRules::walk(const std::string& line, std::size_t macro) const {
  const std::string_view keyword = kMacros[macro].keyword();
  std::size_t i = 0;
  while (i + 1 < marks_.size()) {
    if (marks_[i].hit == static_cast<int>(macro)) return i;
    if (marks_[i].hit == kSealed) {
      ++i;
      continue;
    }
    const std::size_t stretch = marks_[i + 1].pos - marks_[i].pos - 1;
    const bool swallows_next =
        stretch < keyword.size() &&
        folded_equal(line.data() + marks_[i].pos + 1, keyword.substr(0, stretch));
    i += swallows_next ? 2 : 1;
  }
  return std::string::npos;
}

// Puts the value in place of the macro that stands at marks_[at], and brings marks_ up to date:
// the stretches before and after the macro join around the value.
void FullRules::replace(std::string& line, std::size_t at, std::size_t macro,
                        std::string_view value) {
  const std::size_t name_size = kMacros[macro].name.size();
  const std::uint32_t pos = marks_[at].pos;
  line.replace(pos, name_size, value);
  if (spans_ != nullptr) replace_spans(*spans_, pos, name_size, value.size(), kMacros[macro].typed);
  const auto delta = static_cast<std::uint32_t>(value.size() - name_size);  // wraps when shrinking
  const bool typed = kMacros[macro].typed && !value.empty();
  if (!typed_.empty() || typed) {
    auto after =
        std::find_if(typed_.begin(), typed_.end(), [&](const Range& r) { return r.begin > pos; });
    for (auto r = after; r != typed_.end(); ++r) r->begin += delta, r->end += delta;
    if (typed) typed_.insert(after, Range{pos, pos + static_cast<std::uint32_t>(value.size())});
  }
  if (!typed && value.find('%') != std::string_view::npos) {
    const std::size_t count = positions_of<'%'>(line.data(), line.size(), percents_);
    scan(line, percents_.data(), count);
    return;
  }
  // The joined stretch runs through typed text when either half did or the value is typed.
  const bool sealed = typed || (at > 0 && marks_[at - 1].hit == kSealed) ||
                      (at + 2 < marks_.size() && marks_[at + 1].hit == kSealed);
  marks_.erase(marks_.begin() + static_cast<std::ptrdiff_t>(at),
               marks_.begin() + static_cast<std::ptrdiff_t>(at + 2));
  for (std::size_t i = at; i < marks_.size(); ++i) marks_[i].pos += delta;
  if (at > 0) {
    marks_[at - 1].hit = at >= marks_.size() ? -1 : sealed ? kSealed : lookup_between(line, at - 1);
  }
}

void FullRules::expand(std::string& line, const std::vector<std::uint32_t>& percents,
                       std::size_t count, std::vector<ValueSpan>* values) {
  typed_.clear();
  spans_ = values;
  scan(line, percents.data(), count);
  std::size_t next = 0;                             // the first list position not yet searched
  std::size_t open_group = kDrivePrechecks.size();  // the drive group whose pre-check held
  for (;;) {
    // The earliest macro of the list, not yet searched, whose name stands between two '%'.
    int found = -1;
    for (const Mark& mark : marks_) {
      if (mark.hit >= static_cast<int>(next) && (found < 0 || mark.hit < found)) found = mark.hit;
    }
    if (found < 0) return;
    const auto macro = static_cast<std::size_t>(found);
    if (macro >= kFirstDiskMacro && drive_group(macro) != open_group) {
      // Checked once, at the group's first macro on the line: it then holds for the rest of
      // the group, whatever their replacement removes.
      const std::size_t group = drive_group(macro);
      if (!holds_outside_typed(line, kDrivePrechecks[group])) {
        next = drive_group_start(group + 1);
        continue;
      }
      open_group = group;
    }
    next = macro + 1;
    const std::size_t at = walk(line, macro);
    if (at == std::string::npos) continue;
    if (fixed_.fixed(macro)) {
      replace(line, at, macro, fixed_.value(macro));
    } else {
      value_ = values_.value(macro);
      replace(line, at, macro, value_);
    }
  }
}

}  // namespace tolvek
