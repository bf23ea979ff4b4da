// The keyword table: from a stretch of a line (the bytes between two '%') to the macro whose
// keyword it is, in either case.
//
// A stretch is looked up by its bytes in two words, '%' after them: no stretch holds one, so no
// stretch matches a keyword of another length. In the key every byte has bit 5 set, which makes
// the case of letters not matter; a keyword then matches a stretch that equals it with bit 5 set
// at its letters only. The slot is the key's two words mixed by two multipliers, the first found
// at compile time so that every keyword has a slot of its own: a lookup is one load and one
// compare, never a probe.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/compiler.h"
#include "expand/macros.h"

namespace tolvek {

namespace keyword_table {

// The bytes of a keyword or a stretch, '%' after them.
struct Words {
  std::uint64_t w[2] = {0, 0};
};
static_assert(kLongestKeyword < sizeof(Words), "a keyword and a '%' fit in the two words");

// By stretch length n: `kBytes[n]` keeps the first n bytes, `kPadding[n]` is '%' after them.
constexpr std::array<Words, 17> byte_masks(unsigned char first, unsigned char rest) {
  std::array<Words, 17> masks{};
  for (std::size_t n = 0; n <= 16; ++n) {
    std::array<unsigned char, 16> b{};
    for (std::size_t i = 0; i < 16; ++i) b[i] = i < n ? first : rest;
    const auto w = std::bit_cast<std::array<std::uint64_t, 2>>(b);
    masks[n] = {{w[0], w[1]}};
  }
  return masks;
}
inline constexpr std::array<Words, 17> kBytes = byte_masks(0xFF, 0);
inline constexpr std::array<Words, 17> kPadding = byte_masks(0, '%');
inline constexpr std::uint64_t kBit5 = 0x2020202020202020u;

// Each macro's keyword with bit 5 set at its letters, and those bits.
struct Entry {
  Words cased, letters;
};

constexpr Entry entry_of(std::string_view keyword) {
  std::array<unsigned char, 16> cased{}, letters{};
  for (std::size_t b = 0; b < 16; ++b) {
    const bool in = b < keyword.size();
    const char c = in ? keyword[b] : '%';
    letters[b] = in && c >= 'A' && c <= 'Z' ? 0x20 : 0;
    cased[b] = static_cast<unsigned char>(static_cast<unsigned char>(c) | letters[b]);
  }
  const auto c = std::bit_cast<std::array<std::uint64_t, 2>>(cased);
  const auto l = std::bit_cast<std::array<std::uint64_t, 2>>(letters);
  return {{{c[0], c[1]}}, {{l[0], l[1]}}};
}

inline constexpr std::size_t kSlotBits = 11;
inline constexpr std::uint64_t kSecondMultiplier = 0xC2B2AE3D27D4EB4Fu;

constexpr std::size_t slot_of(const Words& key, std::uint64_t multiplier) {
  const std::uint64_t a = key.w[0] | kBit5, b = key.w[1] | kBit5;
  return static_cast<std::size_t>((a * multiplier + b * kSecondMultiplier) >> (64 - kSlotBits));
}

struct Table {
  std::uint64_t multiplier = 0;
  std::array<std::uint8_t, std::size_t{1} << kSlotBits> slots{};  // macro index + 1, 0 for none
  std::array<Entry, kMacroCount> entries{};
};
static_assert(kMacroCount < 255, "a slot holds a macro's index + 1 in a byte");

// Tries multipliers until one puts every keyword in a slot of its own.
consteval Table build() {
  Table t;
  for (std::size_t i = 0; i < kMacroCount; ++i) t.entries[i] = entry_of(kMacros[i].keyword());
  std::uint64_t candidate = 0x9E3779B97F4A7C15u;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    candidate = candidate * 6364136223846793005u + 1442695040888963407u;
    const std::uint64_t m = candidate | 1;
    t.slots = {};
    bool clash = false;
    for (std::size_t i = 0; i < kMacroCount && !clash; ++i) {
      std::uint8_t& slot = t.slots[slot_of(t.entries[i].cased, m)];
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

}  // namespace keyword_table

// The bytes of a stretch of 1 to 16 characters, '%' after them. `whole_block`: 16 bytes may be
// read from it.
TOLVEK_INLINE keyword_table::Words stretch_words(const char* stretch, std::size_t size,
                                                 bool whole_block) {
  using namespace keyword_table;
  Words w{};
  if (whole_block) {
    std::memcpy(w.w, stretch, 16);
    w.w[0] &= kBytes[size].w[0];
    w.w[1] &= kBytes[size].w[1];
  } else {
    std::memcpy(w.w, stretch, size);
  }
  w.w[0] |= kPadding[size].w[0];
  w.w[1] |= kPadding[size].w[1];
  return w;
}

// The macro a stretch of 2 to kLongestKeyword characters names, or -1. `whole_block`: 16 bytes
// may be read from `stretch`.
TOLVEK_INLINE int find_keyword(const char* stretch, std::size_t size, bool whole_block) {
  using namespace keyword_table;
  const Words w = stretch_words(stretch, size, whole_block);
  const int index = kTable.slots[slot_of(w, kTable.multiplier)] - 1;
  if (index < 0) return -1;
  const Entry& e = kTable.entries[static_cast<std::size_t>(index)];
  const bool same =
      ((w.w[0] | e.letters.w[0]) == e.cased.w[0]) & ((w.w[1] | e.letters.w[1]) == e.cased.w[1]);
  return same ? index : -1;
}

// The macro a keyword names, in either case, or -1 for none.
inline int find_keyword(std::string_view keyword) {
  if (keyword.size() < 2 || keyword.size() > kLongestKeyword) return -1;
  return find_keyword(keyword.data(), keyword.size(), false);
}

}  // namespace tolvek
