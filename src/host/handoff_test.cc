#include "host/handoff.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace tolvek {
namespace {

TEST(Handoff, DecimalConversion) {
  EXPECT_EQ(decimal16("5"), 5);
  EXPECT_EQ(decimal16("  \t7x"), 7);
  EXPECT_EQ(decimal16("-1"), -1);
  EXPECT_EQ(decimal16("+12"), 12);
  EXPECT_EQ(decimal16("abc"), 0);
  EXPECT_EQ(decimal16(""), 0);
  EXPECT_EQ(decimal16("65538"), 2);
  EXPECT_EQ(decimal16("40000"), -25536);
  EXPECT_EQ(decimal16("99999999999"), static_cast<std::int16_t>(99999999999 % 65536));
  EXPECT_EQ(decimal16("- 5"), 0);
}

TEST(Handoff, InstanceChoosesTheName) {
  struct Case {
    std::optional<std::string> env;
    const char* name;
  };
  const Case cases[] = {
      {std::nullopt, "CHAIN.TXT"}, {"", "CHAIN.TXT"},      {"0", "CHAIN.TXT"},
      {"1", "CHAIN.TXT"},          {"-3", "CHAIN.TXT"},    {"node", "CHAIN.TXT"},
      {"2", "CHAIN.002"},          {" 7", "CHAIN.007"},    {"12b", "CHAIN.012"},
      {"999", "CHAIN.999"},        {"1000", "CHAIN.1000"}, {"65538", "CHAIN.002"},
      {"40000", "CHAIN.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(handoff_name(c.env), c.name) << c.env.value_or("(unset)");
}

Handoff read(const std::string& text) {
  auto f = memory_file(text, 7);
  return read_handoff(*f).value();
}

std::string lines(int first, int count, const std::string& prefix = "L") {
  std::string s;
  for (int i = first; i < first + count; ++i) s += prefix + std::to_string(i) + "\n";
  return s;
}

TEST(Handoff, TwentyReads) {
  const Handoff h = read("5\r\n" + lines(2, 18) + "38400\r\n" + lines(21, 5));
  EXPECT_EQ(h.usernum, 5);
  EXPECT_EQ(h.curspeed, "38400");

  // Line 1 of 9 characters or more: its rest takes read 2, so the speed comes from line 19.
  const Handoff long_first = read("123456789012\n" + lines(2, 18) + "38400\n");
  EXPECT_EQ(long_first.usernum, static_cast<std::int16_t>(123456789 % 65536));
  EXPECT_EQ(long_first.curspeed, "L19");

  // A line of 79 characters takes two reads.
  const Handoff long_middle = read("1\n" + std::string(79, 'x') + "\n" + lines(3, 17) + "38400\n");
  EXPECT_EQ(long_middle.curspeed, "L19");
  const Handoff fits = read("1\n" + std::string(78, 'x') + "\n" + lines(3, 17) + "38400\n");
  EXPECT_EQ(fits.curspeed, "38400");

  EXPECT_EQ(read("").usernum, 0);
  EXPECT_EQ(read("").curspeed, "");
  EXPECT_EQ(read("3\n" + lines(2, 10)).curspeed, "");
  EXPECT_EQ(read("1\n" + lines(2, 18) + std::string(100, 's') + "\n").curspeed,
            std::string(79, 's'));
  EXPECT_EQ(read("-1\n").usernum, -1);
  // A carriage return inside a line is dropped and its two sides join.
  EXPECT_EQ(read("1\r2\n").usernum, 12);
  // Ctrl-Z ends the file.
  EXPECT_EQ(read("1\n" + lines(2, 18) +
                 "384\x1A"
                 "00\n")
                .curspeed,
            "384");
  // Lines 16 and 25: the seconds left and used, none when the file ends before them.
  const Handoff timed = read("1\n" + lines(2, 14) + "     600.00\n" + lines(17, 8) + "75\n");
  EXPECT_EQ(timed.seconds_left, 600);
  EXPECT_EQ(timed.seconds_used, 75);
  EXPECT_EQ(read("1\n" + lines(2, 14) + "     600.00\n" + lines(17, 8)).seconds_used, std::nullopt);
  EXPECT_EQ(read("1\n" + lines(2, 10)).seconds_left, std::nullopt);
  EXPECT_EQ(read("1\n" + lines(2, 18) + "38400\n" + lines(21, 4) + "99999\n").seconds_used, 99999);
  // A NUL ends the text of a line.
  EXPECT_EQ(read("1\n" + lines(2, 18) + std::string("384\0 00\n", 8)).curspeed, "384");
}

}  // namespace
}  // namespace tolvek
