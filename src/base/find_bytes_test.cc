#include "base/find_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tolvek {
namespace {

// Text where the bytes looked for are frequent, high bytes included.
std::string random_text(std::mt19937& rng, std::size_t size) {
  static constexpr char kAlphabet[] = {'%', '\r', '\n', 'a', 'Z', '|', '\x03', '\x80', '\xFF', ' '};
  std::string text(size, ' ');
  for (char& c : text) c = kAlphabet[rng() % sizeof kAlphabet];
  return text;
}

TEST(FindBytes, MasksAndFindsAgreeWithAPlainLoop) {
  std::mt19937 rng(25);
  for (int round = 0; round < 200; ++round) {
    const std::string text = random_text(rng, rng() % 70);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    std::vector<std::size_t> expected, found;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' || text[i] == '\x80') expected.push_back(i);
    }
    for_each_of<'%', '\x80'>(begin, end, [&](std::size_t at) { found.push_back(at); });
    EXPECT_EQ(found, expected);
    const char* first = expected.empty() ? end : begin + expected.front();
    EXPECT_EQ((find_any_of<'%', '\x80'>(begin, end)), first);
    std::string padded = text + std::string(kByteBlock, '%');  // found past the end: none
    EXPECT_EQ((find_any_of_padded<'%', '\x80'>(padded.data(), padded.data() + text.size())),
              padded.data() + (first - begin));
    for (std::size_t at = 0; at + kByteBlock <= text.size(); ++at) {
      const unsigned plain = byte_mask_plain<'\r', '\n'>(begin + at);
      unsigned naive = 0;
      for (std::size_t i = 0; i < kByteBlock; ++i)
        naive |= unsigned{begin[at + i] == '\r' || begin[at + i] == '\n'} << i;
      EXPECT_EQ(plain, naive);
      EXPECT_EQ(any(byte_hits<'\r', '\n'>(begin + at)), naive != 0);
#if defined(__SSE2__)
      EXPECT_EQ((byte_mask_sse2<'\r', '\n'>(begin + at)), plain);
#endif
    }
  }
}

// The wide scan (32 bytes at a time where the processor has AVX2) finds what the narrow one
// finds, at every length and place, for the bytes it looks for and for bytes that share their
// low four bits (which a set of three or more is found by); turned off, so does the 16-byte
// search of a long stretch (by the same table lookup where the processor has SSSE3).
TEST(FindBytes, WideScanFindsTheSame) {
  const bool wide = wide_scans();
  for (const bool asked : {true, false}) {  // the 32-byte scans where there are, and without
    wide_scans() = wide && asked;
    std::string text(300, 'x');
    for (const char c : {'\x03', '|', '\x1b', '\x13', '\x83', '\xfc', '\0', '\xff', '\x0b', '\n'}) {
      for (std::size_t size = 0; size <= text.size(); size += 7) {
        for (std::size_t at = 0; at <= size; at += 5) {
          std::string t = text.substr(0, size);
          if (at < size) t[at] = c;
          const char* b = t.data();
          const char* e = b + t.size();
          ASSERT_EQ((find_any_of_wide<'\x03', '|', '\x1b'>(b, e)),
                    (find_any_of<'\x03', '|', '\x1b'>(b, e)))
              << size << " " << at << " " << int{c};
          ASSERT_EQ((find_any_of_wide<'|', '\n'>(b, e)), (find_any_of<'|', '\n'>(b, e)))
              << size << " " << at << " " << int{c};
        }
      }
    }
  }
  wide_scans() = wide;
}

// Every byte value, at every place of a block: the run stops at the first byte that is no name
// byte, and both ways agree.

TEST(FindBytes, NameRunsStopAtTheFirstOtherByte) {
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    const bool name = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                      b == '#' || b == '_';
    EXPECT_EQ(name_byte(b), name) << c;
    for (std::size_t at = 0; at <= kByteBlock; ++at) {
      std::string block(kByteBlock, 'K');
      if (at < kByteBlock) block[at] = b;
      const std::size_t want = name || at == kByteBlock ? kByteBlock : at;
      EXPECT_EQ(name_run_plain(block.data()), want) << c << " at " << at;
#if defined(__SSE2__)
      EXPECT_EQ(name_run_sse2(block.data()), want) << c << " at " << at;
#endif
    }
  }
}

}  // namespace
}  // namespace tolvek
