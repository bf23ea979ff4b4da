/*
 * Checks the values drawn from the caller's record: names, age, ratio, gold and plain numbers.
 * Some tests call the functions directly, others go through value_of and so check the final text
 * as well. Most are tables of cases, each with a fresh string or HostData, so no case sees what
 * another left behind.
 */
#include "expand/user_macros.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "expand/value_text.h"
#include "fakes.h"
#include "host_fixture.h"

namespace tolvek {
namespace {

TEST(UserMacros, Properize) {
  struct Case {
    const char* stored;
    const char* proper;
  };
  // An apostrophe, a hyphen or an underscore starts no new word, so O'NEIL becomes O'neil. The
  // byte 0x8E is no ASCII letter and stays as it is, and the V after it is lowered.
  const Case cases[] = {
      {"MCDONALD", "McDonald"},
      {"mcdonald", "McDonald"},
      {"MACDONALD", "Macdonald"},
      {"J.MCARTHUR", "J.McArthur"},
      {"X MCINTYRE", "X McIntyre"},
      {"MCC", "McC"},
      {"ADAMCZYK", "Adamczyk"},
      {"O'NEIL", "O'neil"},
      {"MARY-ANN", "Mary-ann"},
      {"THE_WIZARD", "The_wizard"},
      {"ST.JOHN", "St.John"},
      {"DE LA CRUZ", "De La Cruz"},
      {"JOHN  SMITH", "John  Smith"},
      {"SYSOP #1", "Sysop #1"},
      {"", ""},
      {" JOHN", " John"},
      {"\x8EVA", "\x8Eva"},
  };
  for (const Case& c : cases) {
    std::string s = c.stored;
    properize(s);
    EXPECT_EQ(s, c.proper) << c.stored;
  }
}

// On a WWIV 5 board the age comes from the birthday when the record leaves it 0; elsewhere the
// stored byte stands.
TEST(UserMacros, AgeFromTheBirthday) {
  struct Case {
    bool wwiv5;
    unsigned stored, month, day, year;
    CalendarDate today;
    unsigned age;
  };
  // The first three rows put the birthday before, after and on today's date; on the day itself the
  // new year already counts. Year 105 means 2005, hence 21, and year 200 means 2100, which is
  // still to come and gives 0. A stored 33 wins over the 41 that the birthday would give.
  const Case cases[] = {
      {true, 0, 12, 10, 85, {2026, 12, 23}, 41}, {true, 0, 12, 24, 85, {2026, 12, 23}, 40},
      {true, 0, 12, 23, 85, {2026, 12, 23}, 41}, {true, 0, 1, 1, 105, {2026, 1, 1}, 21},
      {true, 0, 0, 0, 0, {2026, 12, 23}, 0},     {true, 33, 12, 10, 85, {2026, 12, 23}, 33},
      {false, 0, 12, 10, 85, {2026, 12, 23}, 0}, {true, 0, 6, 1, 200, {2026, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    HostData host;
    host.wwiv5 = c.wwiv5;
    host.thisuser.set_number(field(kUserrec, "age"), c.stored);
    host.thisuser.set_number(field(kUserrec, "month"), c.month);
    host.thisuser.set_number(field(kUserrec, "day"), c.day);
    host.thisuser.set_number(field(kUserrec, "year"), c.year);
    EXPECT_EQ(age(host, c.today), c.age) << c.month << "/" << c.day << "/" << c.year;
  }
}

TEST(UserMacros, RatioText) {
  struct Case {
    std::uint32_t uk, dk;
    const char* text;
  };
  // 99999 / 1000 is exactly 99.999, yet shows as 99.998, so it can't be taken for a caller with dk
  // at 0.
  const Case cases[] = {
      {0, 0, "99.999"},          {500, 0, "99.999"},
      {0, 100, "0.000"},         {1, 3, "0.333"},
      {2, 3, "0.667"},           {99999, 1000, "99.998"},
      {100000, 1, "99.998"},     {4294967295u, 1, "99.998"},
      {5, 4294967295u, "0.000"},
  };
  for (const Case& c : cases) {
    HostData host;
    host.thisuser.set_number(field(kUserrec, "uk"), c.uk);
    host.thisuser.set_number(field(kUserrec, "dk"), c.dk);
    EXPECT_EQ(value_of(host, "%RATIO%"), c.text) << c.uk << "/" << c.dk;
  }
}

TEST(UserMacros, Gold) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float gold;
    const char* text;
  };
  // Fractions are cut toward zero, and -0.5 shows no minus sign. 3e9 wraps to 32 bits: 3000000000
  // - 4294967296 = -1294967296. NaN, the infinities and 1e30, which is beyond a 64-bit integer,
  // give 0.
  const Case cases[] = {
      {12.9f, "12"},         {-3.7f, "-3"},        {-0.5f, "0"}, {0.0f, "0"}, {3e9f, "-1294967296"},
      {1e12f, "-727384064"}, {std::nanf(""), "0"}, {inf, "0"},   {-inf, "0"}, {1e30f, "0"},
  };
  // 1e12f is 999999995904, whose low 32 bits are -727384064 as a signed number.
  for (const Case& c : cases) EXPECT_EQ(gold_text(c.gold), c.text) << c.gold;
}

TEST(UserMacros, NamesAndNumbers) {
  // 40000 and 3000000000 are too large for signed 16-bit and 32-bit numbers, and 70000 for any
  // 16-bit one, so a field read too narrow or as signed fails here.
  const HostData host = host_from(R"(
[user 12]
name = JOHN SMITH
uploaded = 40000
uk = 3000000000
wwiv_regnum = 70000
sl = 255
year = 74
[chain]
usernum = 12
)");
  auto value = [&](std::string_view name) { return value_of(host, name); };
  EXPECT_EQ(value("%NAME%"), "JOHN SMITH");
  EXPECT_EQ(value("%PNAME%"), "John Smith");
  EXPECT_EQ(value("%NAME#%"), "John Smith #12");
  EXPECT_EQ(value("%PNAME#%"), "John Smith #12");
  EXPECT_EQ(value("%UL%"), "40000");
  EXPECT_EQ(value("%ULK%"), "3000000000");
  EXPECT_EQ(value("%WWIVREG#%"), "70000");
  EXPECT_EQ(value("%SL%"), "255");
  EXPECT_EQ(value("%B_YR%"), "74");
  EXPECT_EQ(value("%NOTE%"), "");
  HostData negative = host;
  // The user number is signed, and its minus sign follows the "#" directly.
  negative.usernum = -5;
  EXPECT_EQ(value_of(negative, "%USERNUM%"), "-5");
  EXPECT_EQ(nam(negative), "John Smith #-5");
}

}  // namespace
}  // namespace tolvek
