/*
 * Guesses what a misspelt word meant: meant asks nearest for the closest candidate by edits, and
 * looks for longer names beginning with the word only when none is close enough.
 */
#include "tools/suggest.h"

#include <algorithm>

#include "base/ascii.h"

namespace tolvek {

namespace {
// Levenshtein distance, with case folded.
std::size_t distance(std::string_view a, std::string_view b) {
  // Before pass i, row[j] holds the fewest edits that turn the first i - 1 letters of a into the
  // first j of b.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t change = diagonal + (fold(a[i - 1]) == fold(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, change});
      diagonal = above;
    }
  }
  return row[b.size()];
}
}  // namespace

std::optional<std::string> nearest(std::string_view word, std::span<const std::string> candidates) {
  std::optional<std::string> best;
  std::size_t best_distance = 3;
  for (const std::string& c : candidates) {
    const std::size_t d = distance(word, c);
    // A tie keeps the earlier candidate. Four letters allow one edit, as 2 * 2 is not below 4;
    // five allow two.
    if (d < best_distance && 2 * d < word.size()) {
      best = c;
      best_distance = d;
    }
  }
  return best;
}

std::vector<std::string> meant(std::string_view word, std::span<const std::string> candidates) {
  if (std::optional<std::string> near = nearest(word, candidates)) return {std::move(*near)};
  std::vector<std::string> longer;
  if (word.size() < 3) return longer;
  for (const std::string& c : candidates) {
    if (c.size() > word.size() && std::equal(word.begin(), word.end(), c.begin(),
                                             [](char a, char b) { return fold(a) == fold(b); }))
      longer.push_back(c);
  }
  // Four or more matches give no suggestion at all, not the first three.
  if (longer.size() > 3) longer.clear();
  return longer;
}

}  // namespace tolvek
