#include "expand/engine.h"

#include <cstring>

#include "expand/textops.h"

namespace tolvek {

namespace {
constexpr std::size_t kLongestKeyword = 12;

std::size_t hash_keyword(std::string_view folded) {
  std::size_t h = 2166136261u;
  for (char c : folded) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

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
  if (stretch.size() < 2 || stretch.size() > kLongestKeyword) return -1;
  char folded[kLongestKeyword];
  for (std::size_t i = 0; i < stretch.size(); ++i) folded[i] = fold(stretch[i]);
  const std::string_view key(folded, stretch.size());
  for (std::size_t slot = hash_keyword(key) % names_.size(); names_[slot] != 0;
       slot = (slot + 1) % names_.size()) {
    const std::size_t index = names_[slot] - 1u;
    if (kMacros[index].keyword() == key) return static_cast<int>(index);
  }
  return -1;
}

void Expander::scan(const std::string& line) {
  pct_.clear();
  hit_.clear();
  const char* begin = line.data();
  const char* end = begin + line.size();
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '%', end - p))); ++p) {
    pct_.push_back(static_cast<std::size_t>(p - begin));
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
        const std::size_t pos = pct_[at];
        value_ = macro_value(kMacros[macro], ctx_);
        line.replace(pos, kMacros[macro].name.size(), value_);
        scan(line);
      }
      next = group_end;
      continue;
    }
    next = macro + 1;
    const std::size_t at = walk(line, macro);
    if (at == std::string::npos) continue;
    const Macro& m = kMacros[macro];
    const std::size_t pos = pct_[at];
    if (m.fixed()) {
      line.replace(pos, m.name.size(), fixed_[macro]);
    } else {
      value_ = macro_value(m, ctx_);
      line.replace(pos, m.name.size(), value_);
    }
    scan(line);
  }
}

}  // namespace tolvek
