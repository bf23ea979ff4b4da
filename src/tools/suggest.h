// The nearest of some names to a misspelt one, for "did you mean ...?".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

// The candidate closest to `word` by edits (letters compared without case), when it is close
// enough to be meant: at most two edits, and fewer than half the word's length.
std::optional<std::string> nearest(std::string_view word, std::span<const std::string> candidates);

// What `word` may have been meant as: the nearest candidate by edits, or else the candidates
// that begin with it (case folded, a word of three letters at least), when there are at most
// three; none otherwise.
std::vector<std::string> meant(std::string_view word, std::span<const std::string> candidates);

}  // namespace tolvek
