/*
 * Tables of small cases pin down the three primitives at their edges: empty arguments, positions
 * past the end, and partial matches that the forward-only search gives up. Each loop prints the
 * inputs of a failing case, and Insert and Delete work on a fresh string since they change their
 * argument.
 */
#include "driver/textops.h"

#include <gtest/gtest.h>

namespace tolvek {
namespace {

TEST(Strpos, ScanningRule) {
  struct Case {
    const char* search;
    const char* target;
    std::size_t want;
  };
  // Runs of percent signs show the rule: with two, the second one breaks the match and is used up,
  // giving 0; with three, the third starts a new match at 3.
  const Case cases[] = {
      {"%NAME%", "HI%NAME%", 3},
      {"%name%", "%NAME%", 1},
      {"%NAME%", "%%NAME%", 0},
      {"%NAME%", "%%%NAME%", 3},
      {"%NAME%", "%NA%NAME%", 0},
      {"%SL%", "5%X%SL%", 4},
      {"%SL%", "%SL%%SL%", 1},
      {"AB", "AAB", 0},
      {"ABC", "AB", 0},
      {"", "ABC", 0},
      {"ABC", "", 0},
      {"%SL%", "% %SL%", 3},
      {"%SL%", "%5%SL%", 3},
      {"\xE4", "\xC4", 0},
      {"%sl%", "x%Sl%", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strpos(c.search, c.target), c.want) << c.search << " in " << c.target;
  }
}

TEST(Strpos, NulIsAnOrdinaryCharacter) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL, which a plain literal would lose on conversion.
  EXPECT_EQ(strpos("%SL%", "a\0b%SL%"s), 4u);
  EXPECT_EQ(strpos("A\0B"s, "xA\0B"s), 2u);
}

TEST(Insert, Positions) {
  struct Case {
    const char* ob;
    const char* trg;
    std::size_t pos;
    const char* want;
  };
  const Case cases[] = {
      {"XY", "ABC", 1, "XYABC"}, {"XY", "ABC", 2, "AXYBC"}, {"XY", "ABC", 4, "ABCXY"},
      {"XY", "ABC", 9, "ABCXY"}, {"", "ABC", 2, "ABC"},     {"XY", "", 1, "XY"},
  };
  for (const Case& c : cases) {
    std::string s = c.trg;
    Insert(c.ob, s, c.pos);
    EXPECT_EQ(s, c.want) << c.ob << " into " << c.trg << " at " << c.pos;
  }
}

TEST(Delete, Ranges) {
  struct Case {
    const char* s;
    std::size_t start, count;
    const char* want;
  };
  const Case cases[] = {
      {"ABCDE", 2, 2, "ADE"},   {"ABCDE", 1, 4, "E"},    {"ABCDE", 1, 5, ""},
      {"ABCDE", 4, 5, "ABC"},   {"ABCDE", 5, 1, "ABCD"}, {"ABCDE", 6, 1, "ABCDE"},
      {"ABCDE", 3, 0, "ABCDE"}, {"", 1, 1, ""},          {"", 3, 0, ""},
  };
  for (const Case& c : cases) {
    std::string s = c.s;
    Delete(s, c.start, c.count);
    EXPECT_EQ(s, c.want) << c.s << " start " << c.start << " count " << c.count;
  }
}

}  // namespace
}  // namespace tolvek
