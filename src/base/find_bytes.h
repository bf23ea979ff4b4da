// The byte finder every scan of template text goes through: which of 16 bytes are one of a few
// bytes, as a bit mask, the first such byte of a run, and how long a run of name bytes is. SSE2
// where the target has it, a plain loop elsewhere; the two give the same masks (find_bytes_test.cc
// holds them side by side). Scans written over a width of block (NarrowBlocks, WideBlocks) take
// 32 bytes at a time where the processor has AVX2.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/compiler.h"
#include "base/slack.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define TOLVEK_WIDE_SCAN 1
#endif

namespace tolvek {

inline constexpr std::size_t kByteBlock = 16;
static_assert(kByteBlock <= kSlack, "a block read at a text's end stays in its slack");

// Bit i set when p[i] is one of `Bytes`, for the 16 bytes at p.
template <char... Bytes>
unsigned byte_mask_plain(const char* p) {
  unsigned mask = 0;
  for (std::size_t i = 0; i < kByteBlock; ++i) mask |= unsigned{((p[i] == Bytes) || ...)} << i;
  return mask;
}

#if defined(__SSE2__)
template <char... Bytes>
unsigned byte_mask_sse2(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(Bytes)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The same as a value that combines without leaving the vector registers: for tests over many
// blocks at once, such as `any(hits(a) ^ hits(b))`.
#if defined(__SSE2__)
struct ByteHits {
  __m128i v;
};
template <char... Bytes>
ByteHits byte_hits(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(Bytes)))), ...);
  return {hits};
}
inline ByteHits operator^(ByteHits a, ByteHits b) {
  return {_mm_xor_si128(a.v, b.v)};
}
inline ByteHits operator|(ByteHits a, ByteHits b) {
  return {_mm_or_si128(a.v, b.v)};
}
inline bool any(ByteHits h) {
  return _mm_movemask_epi8(h.v) != 0;
}
#else
struct ByteHits {
  unsigned mask;
};
template <char... Bytes>
ByteHits byte_hits(const char* p) {
  return {byte_mask_plain<Bytes...>(p)};
}
inline ByteHits operator^(ByteHits a, ByteHits b) {
  return {a.mask ^ b.mask};
}
inline ByteHits operator|(ByteHits a, ByteHits b) {
  return {a.mask | b.mask};
}
inline bool any(ByteHits h) {
  return h.mask != 0;
}
#endif

template <char... Bytes>
unsigned byte_mask(const char* p) {
#if defined(__SSE2__)
  return byte_mask_sse2<Bytes...>(p);
#else
  return byte_mask_plain<Bytes...>(p);
#endif
}

// How many of the 16 bytes at p, from the first on, are name bytes: ASCII letters in either case,
// digits, '#' and '_' (the bytes macro keywords are made of). 16 when all are.
inline bool name_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  const unsigned letter = (u & 0xDFu) - 'A', digit = u - '0';
  return letter < 26 || digit < 10 || c == '#' || c == '_';
}

inline std::size_t name_run_plain(const char* p) {
  std::size_t n = 0;
  while (n < kByteBlock && name_byte(p[n])) ++n;
  return n;
}

#if defined(__SSE2__)
inline std::size_t name_run_sse2(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // x - lo is at most hi - lo (unsigned) exactly when lo <= x <= hi.
  const auto in_range = [](__m128i x, char lo, char hi) {
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(lo));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
  };
  const __m128i letters =
      in_range(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xDF))), 'A', 'Z');
  const __m128i names = _mm_or_si128(
      _mm_or_si128(letters, in_range(v, '0', '9')),
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('#')), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
  const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(names)) & 0xFFFFu;
  return others == 0 ? kByteBlock : static_cast<std::size_t>(std::countr_zero(others));
}
#endif

inline std::size_t name_run(const char* p) {
#if defined(__SSE2__)
  return name_run_sse2(p);
#else
  return name_run_plain(p);
#endif
}

// The first byte in [p, end) that is one of `Bytes`, or `end` when there is none.
template <char... Bytes>
TOLVEK_INLINE const char* find_any_of(const char* p, const char* end) {
  for (; end - p >= static_cast<std::ptrdiff_t>(kByteBlock); p += kByteBlock) {
    if (const unsigned mask = byte_mask<Bytes...>(p); mask != 0) return p + std::countr_zero(mask);
  }
  for (; p != end; ++p) {
    if (((*p == Bytes) || ...)) return p;
  }
  return end;
}

// The two widths a block scan is written once over: 16 bytes at a time (SSE2, or the plain
// loop) and, where the processor has AVX2, 32. Each gives the mask of a block's bytes that are
// one of `Bytes`. A function that calls WideBlocks::mask is itself compiled for AVX2
// (TOLVEK_WIDE_TARGET), and only called where has_avx2() said yes.
// A Finder holds the bytes it looks for ready for the loop that asks it block after block;
// copy() moves one block.
struct NarrowBlocks {
  static constexpr std::size_t kSize = kByteBlock;
  template <char... Bytes>
  static std::uint32_t mask(const char* p) {
    return byte_mask<Bytes...>(p);
  }
  template <char... Bytes>
  struct Finder {
    std::uint32_t mask(const char* p) const { return byte_mask<Bytes...>(p); }
  };
  // The place of a mask's lowest set bit (the mask not 0), and the mask without that bit.
  static std::size_t lowest(std::uint32_t mask) {
    return static_cast<std::size_t>(std::countr_zero(mask));
  }
  static std::uint32_t without_lowest(std::uint32_t mask) { return mask & (mask - 1); }
  static void copy(char* to, const char* from) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
    std::memcpy(to, from, kSize);
#endif
  }
};

#if defined(TOLVEK_WIDE_SCAN)
#define TOLVEK_WIDE_TARGET __attribute__((target("avx2,bmi")))

// Whether the processor has AVX2 (and BMI1, which every processor with AVX2 has: the wide
// blocks' bit tools) and the system keeps its registers: asked when first needed, not at every
// start.
inline bool has_avx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return false;  // the XMM and YMM state
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) != 0 && (b & bit_BMI) != 0;
}

// Three bytes or more below 0x80 whose low four bits all differ are found by one table lookup a
// block: the table holds each of them at its low four bits (and 0xFF, which none of them is,
// elsewhere); a byte is one of them when the table gives it back.
template <char... Bytes>
constexpr bool by_low_nibble() {
  if (sizeof...(Bytes) < 3) return false;
  unsigned seen = 0;
  for (const char b : {Bytes...}) {
    const auto u = static_cast<unsigned char>(b);
    if (u >= 0x80 || ((seen >> (u & 0xF)) & 1) != 0) return false;
    seen |= 1u << (u & 0xF);
  }
  return true;
}
template <char... Bytes>
constexpr std::array<char, 16> kByLowNibble = [] {
  std::array<char, 16> t{};
  t.fill(static_cast<char>(0xFF));
  for (const char b : {Bytes...}) t[static_cast<unsigned char>(b) & 0xF] = b;
  return t;
}();

struct WideBlocks {
  static constexpr std::size_t kSize = 32;
  template <char... Bytes>
  TOLVEK_WIDE_TARGET static __m256i hits(__m256i v) {
    if constexpr (by_low_nibble<Bytes...>()) {
      const __m256i table = _mm256_broadcastsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kByLowNibble<Bytes...>.data())));
      return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v);
    } else {
      __m256i found = _mm256_setzero_si256();
      ((found = _mm256_or_si256(found, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(Bytes)))), ...);
      return found;
    }
  }
  template <char... Bytes>
  TOLVEK_WIDE_TARGET static std::uint32_t mask(const char* p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits<Bytes...>(v)));
  }
  // As NarrowBlocks': one instruction each, and no sign extension of the place.
  TOLVEK_WIDE_TARGET static std::size_t lowest(std::uint32_t mask) { return _tzcnt_u64(mask); }
  TOLVEK_WIDE_TARGET static std::uint32_t without_lowest(std::uint32_t mask) {
    return _blsr_u32(mask);
  }
  template <char... Bytes>
  struct Finder {
    // The compiler is told nothing of the values, so that it keeps them rather than making
    // them again at every block.
    TOLVEK_WIDE_TARGET Finder() : bytes{_mm256_set1_epi8(Bytes)...} {
      for (__m256i& b : bytes) __asm__("" : "+x"(b));
    }
    TOLVEK_WIDE_TARGET std::uint32_t mask(const char* p) const {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      __m256i hits = _mm256_setzero_si256();
      for (const __m256i& b : bytes) hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(v, b));
      return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
    }
    __m256i bytes[sizeof...(Bytes)];
  };
  TOLVEK_WIDE_TARGET static void copy(char* to, const char* from) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
  }
};
static_assert(WideBlocks::kSize <= kSlack, "a wide block read at a text's end stays in its slack");

template <char... Bytes>
TOLVEK_WIDE_TARGET const char* find_any_of_avx2(const char* p, const char* end) {
  for (; end - p >= static_cast<std::ptrdiff_t>(WideBlocks::kSize); p += WideBlocks::kSize) {
    if (const std::uint32_t mask = WideBlocks::mask<Bytes...>(p); mask != 0)
      return p + std::countr_zero(mask);
  }
  return find_any_of<Bytes...>(p, end);
}

// The same through a long stretch: two blocks a test.
template <char... Bytes>
TOLVEK_WIDE_TARGET const char* find_any_of_avx2_long(const char* p, const char* end) {
  for (; end - p >= static_cast<std::ptrdiff_t>(2 * WideBlocks::kSize);
       p += 2 * WideBlocks::kSize) {
    const __m256i a =
        WideBlocks::hits<Bytes...>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    const __m256i b = WideBlocks::hits<Bytes...>(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + WideBlocks::kSize)));
    const __m256i both = _mm256_or_si256(a, b);
    if (!_mm256_testz_si256(both, both)) {
      const auto first = static_cast<std::uint32_t>(_mm256_movemask_epi8(a));
      if (first != 0) return p + std::countr_zero(first);
      return p + WideBlocks::kSize +
             std::countr_zero(static_cast<std::uint32_t>(_mm256_movemask_epi8(b)));
    }
  }
  return find_any_of_avx2<Bytes...>(p, end);
}

// Where the processor lacks AVX2 but has SSSE3 (nearly every one since 2006), a long stretch
// is searched for bytes of distinct low four bits by the same table lookup, 16 bytes at a time
// and four blocks a test; the blocks where one is are searched as find_any_of searches.
#define TOLVEK_SSSE3_TARGET __attribute__((target("ssse3")))
inline bool has_ssse3() {
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3) != 0;
  }();
  return has;
}
TOLVEK_SSSE3_TARGET inline __m128i hits_by_low_nibble(__m128i table, const char* at) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return _mm_cmpeq_epi8(_mm_shuffle_epi8(table, v), v);
}
template <char... Bytes>
TOLVEK_SSSE3_TARGET const char* find_any_of_ssse3_long(const char* p, const char* end) {
  static_assert(by_low_nibble<Bytes...>(), "the bytes are told apart by their low four bits");
  const __m128i table =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kByLowNibble<Bytes...>.data()));
  for (; end - p >= static_cast<std::ptrdiff_t>(4 * kByteBlock); p += 4 * kByteBlock) {
    const __m128i a = hits_by_low_nibble(table, p), b = hits_by_low_nibble(table, p + kByteBlock),
                  c = hits_by_low_nibble(table, p + 2 * kByteBlock),
                  d = hits_by_low_nibble(table, p + 3 * kByteBlock);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
  }
  return find_any_of<Bytes...>(p, end);
}
#endif

// Whether the wide scans (32 bytes at a time) are used: where the processor has AVX2, asked once
// a run, unless TOLVEK_SCANS=narrow asks for the 16-byte ones (for the benchmark's figures of a
// processor without AVX2). Tests turn them off to check the narrow way on every machine; the
// answers are the same.
inline bool& wide_scans() {
#if defined(TOLVEK_WIDE_SCAN)
  static bool on = [] {
    const char* asked = std::getenv("TOLVEK_SCANS");
    return has_avx2() && !(asked != nullptr && std::strcmp(asked, "narrow") == 0);
  }();
#else
  static bool on = false;
#endif
  return on;
}

// The same over a long stretch, 32 bytes at a time where the wide scans are used; the answer
// is find_any_of's.
template <char... Bytes>
const char* find_any_of_wide(const char* p, const char* end) {
#if defined(TOLVEK_WIDE_SCAN)
  if (wide_scans()) return find_any_of_avx2_long<Bytes...>(p, end);
  if constexpr (by_low_nibble<Bytes...>()) {
    if (has_ssse3()) return find_any_of_ssse3_long<Bytes...>(p, end);
  }
#endif
  return find_any_of<Bytes...>(p, end);
}

// The same where the slack past `end` may be read (a padded text's): whole blocks only.
template <char... Bytes>
const char* find_any_of_padded(const char* p, const char* end) {
  for (; p < end; p += kByteBlock) {
    if (const unsigned mask = byte_mask<Bytes...>(p); mask != 0) {
      const char* const found = p + std::countr_zero(mask);
      return found < end ? found : end;
    }
  }
  return end;
}

// Calls found(offset) for each byte of [p, end) that is one of `Bytes`, in order.
template <char... Bytes, class Found>
void for_each_of(const char* p, const char* end, Found found) {
  const char* const begin = p;
  for (; end - p >= static_cast<std::ptrdiff_t>(kByteBlock); p += kByteBlock) {
    for (unsigned mask = byte_mask<Bytes...>(p); mask != 0; mask &= mask - 1)
      found(static_cast<std::size_t>(p - begin) + static_cast<std::size_t>(std::countr_zero(mask)));
  }
  for (; p != end; ++p) {
    if (((*p == Bytes) || ...)) found(static_cast<std::size_t>(p - begin));
  }
}

// The offsets of the `Byte`s of [p, p + size) in `out`, which grows to `size` when smaller;
// returns how many there are.
template <char Byte>
std::size_t positions_of(const char* p, std::size_t size, std::vector<std::uint32_t>& out) {
  if (out.size() < size) out.resize(size);
  std::uint32_t* const to = out.data();
  std::size_t count = 0;
  for_each_of<Byte>(p, p + size,
                    [&](std::size_t at) { to[count++] = static_cast<std::uint32_t>(at); });
  return count;
}

}  // namespace tolvek
