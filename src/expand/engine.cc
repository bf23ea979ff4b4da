#include "expand/engine.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "expand/textops.h"

namespace tolvek {

namespace {
constexpr std::size_t kLongestKeyword = 12;

// Keywords are told apart well enough by their length and first, second and last letters;
// the table compares the whole keyword after that.
std::size_t hash_keyword(std::string_view k) {
  return k.size() * 7919u + static_cast<unsigned char>(fold(k[0])) * 131u +
         static_cast<unsigned char>(fold(k[1])) * 31u + static_cast<unsigned char>(fold(k.back()));
}

bool can_start_keyword(char c) { return fold(c) >= 'A' && fold(c) <= 'Z'; }

bool folded_equal(const char* text, std::string_view keyword) {
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (fold(text[i]) != keyword[i]) return false;
  }
  return true;
}
}  // namespace

Expander::Expander(const ValueContext& ctx) : ctx_(ctx) {
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    const Macro& m = kMacros[i];
    if (m.fixed()) fixed_[i] = macro_value(m, ctx_);
    std::size_t slot = hash_keyword(m.keyword()) % names_.size();
    while (names_[slot] != 0) slot = (slot + 1) % names_.size();
    names_[slot] = static_cast<std::uint8_t>(i + 1);
  }
}

int Expander::lookup(std::string_view stretch) const {
  if (stretch.size() < 2 || stretch.size() > kLongestKeyword || !can_start_keyword(stretch[0])) return -1;
  for (std::size_t slot = hash_keyword(stretch) % names_.size(); names_[slot] != 0;
       slot = (slot + 1) % names_.size()) {
    const std::size_t index = names_[slot] - 1u;
    const std::string_view keyword = kMacros[index].keyword();
    if (keyword.size() == stretch.size() && folded_equal(stretch.data(), keyword)) return static_cast<int>(index);
  }
  return -1;
}

void Expander::scan(const std::string& line) {
  pct_.clear();
  hit_.clear();
  const char* const d = line.data();
  const std::size_t n = line.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i percent = _mm_set1_epi8('%');
  for (; i + 16 <= n; i += 16) {
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), percent)));
    for (; mask != 0; mask &= mask - 1) pct_.push_back(i + static_cast<std::size_t>(std::countr_zero(mask)));
  }
#endif
  for (; i < n; ++i) {
    if (d[i] == '%') pct_.push_back(i);
  }
  for (std::size_t i = 0; i + 1 < pct_.size(); ++i) {
    hit_.push_back(lookup(std::string_view(line).substr(pct_[i] + 1, pct_[i + 1] - pct_[i] - 1)));
  }
}

// The index into pct_ of the '%' where the scanning rule finds the macro, or npos.
std::size_t Expander::walk(const std::string& line, std::size_t macro) const {
  const std::string_view keyword = kMacros[macro].keyword();
  std::size_t i = 0;
  while (i < hit_.size()) {
    if (hit_[i] == static_cast<int>(macro)) return i;
    const std::size_t stretch = pct_[i + 1] - pct_[i] - 1;
    const bool swallows_next = stretch < keyword.size() && folded_equal(line.data() + pct_[i] + 1, keyword.substr(0, stretch));
    i += swallows_next ? 2 : 1;
  }
  return std::string::npos;
}

// Puts the value in place of the macro that stands at pct_[at], and brings pct_ and hit_ up to
// date: the stretches before and after the macro join around the value.
void Expander::replace(std::string& line, std::size_t at, std::size_t macro, std::string_view value) {
  const std::size_t pos = pct_[at];
  const std::size_t name_size = kMacros[macro].name.size();
  line.replace(pos, name_size, value);
  if (value.find('%') != std::string_view::npos) {
    scan(line);
    return;
  }
  const bool closed = at + 2 < pct_.size();  // another '%' follows the macro
  pct_.erase(pct_.begin() + static_cast<std::ptrdiff_t>(at), pct_.begin() + static_cast<std::ptrdiff_t>(at + 2));
  for (std::size_t i = at; i < pct_.size(); ++i) pct_[i] = pct_[i] + value.size() - name_size;
  const auto a = static_cast<std::ptrdiff_t>(at);
  if (closed) {
    hit_.erase(hit_.begin() + a, hit_.begin() + a + 2);
    if (at > 0) hit_[at - 1] = lookup(std::string_view(line).substr(pct_[at - 1] + 1, pct_[at] - pct_[at - 1] - 1));
  } else {
    // The stretch before the macro now runs to the end of the line, where no '%' closes it.
    hit_.erase(hit_.begin() + (at > 0 ? a - 1 : a), hit_.begin() + a + 1);
  }
}

bool Expander::drive_group_present(const std::string& line, std::size_t group) {
  return line.find(kDriveGroups[group].precheck) != std::string::npos;
}

void Expander::expand(std::string& line) {
  scan(line);
  std::size_t next = 0;  // the first list position not yet searched
  for (;;) {
    // The earliest macro of the list, not yet searched, whose name stands between two '%'.
    int found = -1;
    for (int h : hit_) {
      if (h >= static_cast<int>(next) && (found < 0 || h < found)) found = h;
    }
    if (found < 0) return;
    std::size_t macro = static_cast<std::size_t>(found);
    if (macro >= kFirstDiskMacro) {
      const std::size_t group = (macro - kFirstDiskMacro) / kDriveGroupSize;
      if (!drive_group_present(line, group)) {
        next = kFirstDiskMacro + (group + 1) * kDriveGroupSize;
        continue;
      }
      // The group's pre-check holds for the rest of its macros on this line, whatever their
      // replacement removes.
      const std::size_t group_end = kFirstDiskMacro + (group + 1) * kDriveGroupSize;
      for (; macro < group_end; ++macro) {
        const std::size_t at = walk(line, macro);
        if (at == std::string::npos) continue;
        value_ = macro_value(kMacros[macro], ctx_);
        replace(line, at, macro, value_);
      }
      next = group_end;
      continue;
    }
    next = macro + 1;
    const std::size_t at = walk(line, macro);
    if (at == std::string::npos) continue;
    const Macro& m = kMacros[macro];
    if (m.fixed()) {
      replace(line, at, macro, fixed_[macro]);
    } else {
      value_ = macro_value(m, ctx_);
      replace(line, at, macro, value_);
    }
  }
}

}  // namespace tolvek
