// The keyword table: from a stretch of a line (the bytes between two '%') to the macro whose
// keyword it is, in either case.
//
// A stretch is looked up by its first 16 bytes as they stand in the line: the stretch, the '%'
// that ends it, then whatever follows. A keyword matches when those bytes, with bit 5 set where
// the keyword has a letter (so that case does not matter), equal the keyword and its '%' over
// the keyword's length and one: no stretch holds a '%', so none matches a keyword of another
// length, and the bytes after the '%' are never looked at. The slot is the stretch's first 8
// bytes (bit 5 cleared, cut to its length) times a multiplier found at compile time so that every
// keyword has a slot of its own, plus a number for its length: a lookup is one load and one
// compare, never a probe. Slot 0 is no keyword's: its entry matches no stretch.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/compiler.h"
#include "base/find_bytes.h"
#include "base/slack.h"
#include "expand/macros.h"

namespace tolvek {

namespace keyword_table {

// 16 bytes of a line, or a keyword's.
struct Words {
  std::uint64_t w[2] = {0, 0};
};
static_assert(kLongestKeyword < sizeof(Words), "a keyword and its '%' fit in the two words");

// The masks keep a word's first bytes as its low ones: the word tricks hold on a little-endian
// machine only (base/slack.h asserts it).

// By stretch length n: the first min(n, 8) bytes of a word, bit 5 cleared (case folded).
constexpr std::uint64_t folded_mask(std::size_t n) {
  const std::uint64_t bytes = n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
  return bytes & 0xDFDFDFDFDFDFDFDFu;
}

// By stretch length: the number added to the slot's product.
constexpr std::uint64_t length_mix(std::size_t n) {
  return n * 0xC2B2AE3D27D4EB4Fu;
}

// Each macro's keyword and its '%' with bit 5 set at its letters, those bits, and the bytes the
// compare looks at (the keyword and its '%'), aligned so that a lookup reads one cache line.
struct alignas(64) Entry {
  Words cased, letters, care;
};

constexpr Words words_of(const std::array<unsigned char, 16>& bytes) {
  const auto w = std::bit_cast<std::array<std::uint64_t, 2>>(bytes);
  return {{w[0], w[1]}};
}

constexpr Entry entry_of(std::string_view keyword) {
  std::array<unsigned char, 16> cased{}, letters{}, care{};
  for (std::size_t b = 0; b <= keyword.size(); ++b) {
    const char c = b < keyword.size() ? keyword[b] : '%';
    letters[b] = c >= 'A' && c <= 'Z' ? 0x20 : 0;
    cased[b] = static_cast<unsigned char>(static_cast<unsigned char>(c) | letters[b]);
    care[b] = 0xFF;
  }
  return {words_of(cased), words_of(letters), words_of(care)};
}

inline constexpr std::size_t kSlotBits = 11;
inline constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

// What a slot is computed from, by stretch length: the folding mask and the number added.
struct Lengths {
  std::array<std::uint64_t, 17> folded{}, mix{};
};

constexpr std::size_t slot_of(std::uint64_t first, std::size_t size, std::uint64_t multiplier,
                              const Lengths& by_length) {
  return static_cast<std::size_t>(
      ((first & by_length.folded[size]) * multiplier + by_length.mix[size]) >> (64 - kSlotBits));
}

// A table of slots: the table's own, or a copy with some macros taken out.
using Slots = std::array<std::uint8_t, kSlots>;

// In one place, so that a lookup finds all of it from one address.
struct Table {
  std::uint64_t multiplier = 0;
  Lengths by_length;
  Slots slots{};  // macro index + 1, 0 for none
  // By slot value: entries[0] matches nothing (its '%' at the start, where no stretch has one),
  // entries[i + 1] is macro i's.
  std::array<Entry, kMacroCount + 1> entries{};
};
static_assert(kMacroCount < 255, "a slot holds a macro's index + 1 in a byte");

// Tries multipliers until one puts every keyword in a slot of its own.
consteval Table build() {
  Table t;
  for (std::size_t n = 0; n <= 16; ++n) {
    t.by_length.folded[n] = folded_mask(n);
    t.by_length.mix[n] = length_mix(n);
  }
  t.entries[0] = entry_of("");
  for (std::size_t i = 0; i < kMacroCount; ++i) t.entries[i + 1] = entry_of(kMacros[i].keyword());
  std::uint64_t candidate = 0x9E3779B97F4A7C15u;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    candidate = candidate * 6364136223846793005u + 1442695040888963407u;
    const std::uint64_t m = candidate | 1;
    t.slots = {};
    bool clash = false;
    for (std::size_t i = 0; i < kMacroCount && !clash; ++i) {
      std::uint8_t& slot = t.slots[slot_of(t.entries[i + 1].cased.w[0], kMacros[i].keyword().size(),
                                           m, t.by_length)];
      clash = slot != 0;
      slot = static_cast<std::uint8_t>(i + 1);
    }
    if (!clash) {
      t.multiplier = m;
      return t;
    }
  }
  throw "no multiplier gives every keyword a slot of its own";
}

inline constexpr Table kTable = build();

// The slot of each macro's keyword, worked out when the program is built.
inline constexpr std::array<std::uint16_t, kMacroCount> kMacroSlots = [] {
  std::array<std::uint16_t, kMacroCount> slots{};
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    slots[i] = static_cast<std::uint16_t>(slot_of(kTable.entries[i + 1].cased.w[0],
                                                  kMacros[i].keyword().size(), kTable.multiplier,
                                                  kTable.by_length));
  }
  return slots;
}();
static_assert(kSlots <= 0x10000, "a slot's number fits 16 bits");

constexpr std::size_t slot_of_macro(std::size_t i) {
  return kMacroSlots[i];
}

}  // namespace keyword_table

// The macro a stretch of 1 to kLongestKeyword characters names, or -1, among the macros of
// `slots`: the table's slots, or a copy with some taken out. The stretch is followed by its '%',
// and 16 bytes may be read from its start (a text's slack covers them).
// (A ptrdiff_t: the index widens for free where it indexes a table.)
TOLVEK_INLINE std::ptrdiff_t find_keyword(const keyword_table::Slots& slots, const char* stretch,
                                          std::size_t size) {
  using namespace keyword_table;
  std::uint64_t first;
  std::memcpy(&first, stretch, sizeof first);
  const std::size_t slot = slots[slot_of(first, size, kTable.multiplier, kTable.by_length)];
  const Entry& e = kTable.entries[slot];
#if defined(__SSE2__)
  const auto words = [](const Words& x) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(x.w));
  };
  const __m128i got = _mm_and_si128(
      _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(stretch)), words(e.letters)),
      words(e.care));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(got, words(e.cased))) != 0xFFFF) return -1;
#else
  Words w;
  std::memcpy(w.w, stretch, sizeof w.w);
  if (((w.w[0] | e.letters.w[0]) & e.care.w[0]) != e.cased.w[0]) return -1;
  if (((w.w[1] | e.letters.w[1]) & e.care.w[1]) != e.cased.w[1]) return -1;
#endif
  TOLVEK_ASSUME(slot != 0);  // entries[0] matches no stretch
  return static_cast<std::ptrdiff_t>(slot) - 1;
}

// The macro a keyword of 1 to kLongestKeyword characters names, or -1, where 16 bytes may be read
// from it (whatever stands after it).
TOLVEK_INLINE int find_keyword_at(const char* keyword, std::size_t size) {
  char bytes[sizeof(keyword_table::Words)];
  std::memcpy(bytes, keyword, sizeof bytes);
  bytes[size] = '%';
  return static_cast<int>(find_keyword(keyword_table::kTable.slots, bytes, size));
}

// The macro a keyword names, in either case, or -1 for none.
inline int find_keyword(std::string_view keyword) {
  if (keyword.size() < 2 || keyword.size() > kLongestKeyword) return -1;
  char bytes[sizeof(keyword_table::Words)] = {};
  std::memcpy(bytes, keyword.data(), keyword.size());
  bytes[keyword.size()] = '%';
  return static_cast<int>(find_keyword(keyword_table::kTable.slots, bytes, keyword.size()));
}

}  // namespace tolvek
