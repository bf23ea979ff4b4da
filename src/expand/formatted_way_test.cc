#include "expand/formatted_way.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "expand/date_pattern.h"
#include "expand/engine.h"
#include "expand/formatted_token.h"
#include "expand/process_file.h"
#include "expand/value_format.h"
#include "fakes.h"
#include "host_fixture.h"
#include "platform/timer.h"

namespace tolvek {
namespace {

// Each line through the engine, and the line it gives: on its own, and as a template read
// whole, where the values are laid out in the write buffer.
void expect_lines(Expander& e, std::initializer_list<std::pair<const char*, const char*>> cases) {
  MemoryFileSystem fs;
  for (const auto& [line, want] : cases) {
    std::string text = line;
    e.expand(text);
    EXPECT_EQ(text, want) << line;
    fs.files["IN"] = std::string(line) + "\n";
    ASSERT_FALSE(process_file("IN", "OUT", e, fs));
    EXPECT_EQ(fs.files["OUT"], std::string(want) + "\r\n") << line << " (whole)";
  }
}

TEST(Formatted, FormatsLayValuesOut) {
  struct Case {
    const char* text;
    const char* value;
    bool number;
    const char* want;  // nullptr: no FORMAT
  };
  const Case cases[] = {
      {"<8", "ab", false, "ab      "},
      {">8", "ab", false, "      ab"},
      {"^8", "ab", false, "   ab   "},
      {"^7", "ab", false, "  ab   "},
      {"8", "ab", false, "ab      "},
      {"8", "42", true, "      42"},
      {"08", "42", true, "00000042"},
      {"08", "-42", true, "-0000042"},
      {"<08", "42", true, "42      "},
      {"08", "ab", false, "ab      "},
      {"*^9", "ab", false, "***ab****"},
      {"\xC4>5", "ab", false,
       "\xC4\xC4\xC4"
       "ab"},
      {".3", "abcdef", false, "abc"},
      {">6.3", "abcdef", false, "   abc"},
      {"2", "abcdef", false, "abcdef"},
      {"0", "7", true, "7"},
      {"<", "ab", false, "ab"},
      {"255", "", false, nullptr},
      {"256", "a", false, nullptr},
      {".", "a", false, nullptr},
      {"x", "a", false, nullptr},
      {"<<<", "a", false, nullptr},
      {"8.2x", "a", false, nullptr},
      {"-8", "a", false, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<ValueFormat> format = parse_value_format(c.text);
    if (c.want == nullptr) {
      if (std::string_view(c.text) == "255") {
        ASSERT_TRUE(format);
        EXPECT_EQ(apply_format("", *format, false).size(), 255u);
      } else {
        EXPECT_FALSE(format) << c.text;
      }
      continue;
    }
    ASSERT_TRUE(format) << c.text;
    EXPECT_EQ(apply_format(c.value, *format, c.number), c.want) << c.text;
  }
}

TEST(Formatted, EveryPatternLetter) {
  const Moment morning{{2026, 12, 23}, 9, 5, 7};
  const Moment evening{{2027, 1, 3}, 21, 45, 0};
  const Moment midnight{{2026, 12, 24}, 0, 5, 0};
  const Moment noon{{2026, 12, 24}, 12, 0, 0};
  struct Case {
    const char* pattern;
    const Moment* at;
    const char* want;  // nullptr: no pattern
  };
  const Case cases[] = {
      {"yyyy-MM-dd", &morning, "2026-12-23"},
      {"yy/M/d", &evening, "27/1/3"},
      {"MMM MMMM", &morning, "Dec December"},
      {"ddd dddd", &morning, "Wed Wednesday"},
      {"dddd", &evening, "Sunday"},
      {"HH:mm:ss", &morning, "09:05:07"},
      {"H h hh tt", &morning, "9 9 09 AM"},
      {"h:mm tt", &evening, "9:45 PM"},
      {"h hh tt H", &midnight, "12 12 AM 0"},  // the twelve-hour clock has no hour 0
      {"h hh tt", &noon, "12 12 PM"},
      {"'at' HH 'o''clock'", &morning, "at 09 oclock"},
      {"dd.MM. - HH", &evening, "03.01. - 21"},
      {"yyy", &morning, nullptr},
      {"m", &morning, nullptr},
      {"HHH", &morning, nullptr},
      {"x", &morning, nullptr},
      {"'open", &morning, nullptr},
  };
  for (const Case& c : cases) {
    std::string out;
    const bool ok = format_moment(c.pattern, *c.at, out);
    if (c.want == nullptr) {
      EXPECT_FALSE(ok) << c.pattern;
    } else {
      EXPECT_TRUE(ok) << c.pattern;
      EXPECT_EQ(out, c.want) << c.pattern;
    }
  }
}

// Formatted lines through the engine: every occurrence, left to right, values never searched,
// drive macros on any line, malformed formats and unknown names as written.
TEST(Formatted, LinesThroughTheEngine) {
  const HostData host = host_from(R"(
[config]
systemname = Box BBS
[user 7]
name = ADA LOVELACE
note = %SYSOPNAME%
sl = 5
[chain]
usernum = 7
)");
  FakeClock clock;
  clock.day = {2026, 12, 23};
  clock.reading = reading_at(14 * 3600 + 5 * 60 + 9.5);
  FakeDisks disks;
  disks.bytes[1] = 5u << 20;
  Expander e(ValueContext{host, clock, disks});
  e.set_formatted(true);
  expect_lines(e,
               {
                   {"%NAME% %name% %NAME%", "ADA LOVELACE ADA LOVELACE ADA LOVELACE"},
                   {"%SL%%PNAME%", "5Ada Lovelace"},
                   {"%%NAME%", "%ADA LOVELACE"},
                   {"%NOTE%", "%SYSOPNAME%"},
                   {"[%PNAME:<15%][%SL:>3%][%USERNUM:03%]", "[Ada Lovelace   ][  5][007]"},
                   {"%SYSTEMNAME:=^11%", "==Box BBS=="},
                   {"%c_free_mb%|%C_FREE_MB:4%", "5|   5"},
                   {"%TIME% %DATE%", "14:05:09 12/23/26"},
                   {"%TIME:HH:mm% %DATE:dddd|>10%", "14:05  Wednesday"},
                   {"%TIME:HH|%", "14"},  // an empty format after the bar: the pattern as it stands
                   {"%SL:x% %FOO% %NAME:<300% %SL:% 100%", "%SL:x% %FOO% %NAME:<300% %SL:% 100%"},
                   {"%NAME:.3%%NAME:.3%", "ADAADA"},
                   // Fields wider than a block, for short values.
                   {"[%SL:>20%][%PNAME:<20%]", "[                   5][Ada Lovelace        ]"},
                   {"[%SL:*^31%]", "[***************5***************]"},
                   // The longest keywords.
                   {"%MSGPOSTTODAY:>3%|%NUM_EXTENDED:<2%|%WWIV_VERSION:>4%", "  0|0 |   0"},
               });
}

// A precision is the decimals of a number with a fraction, rounded as printf rounds; a whole
// number takes none (the token stays as written), a text is cut.
TEST(Formatted, PrecisionOnNumbers) {
  const HostData host = host_from(R"(
[config]
req_ratio = 0.0625
[status]
net_bias = 0.3125
[user 7]
name = ADA LOVELACE
gold = 12.9
uk = 20
dk = 7
sl = 5
[chain]
usernum = 7
)");
  FakeClock clock;
  FakeDisks disks;
  disks.bytes[1] = 81588125696;  // 77808.50 MB
  Expander e(ValueContext{host, clock, disks});
  e.set_formatted(true);
  expect_lines(
      e, {
             {"%GOLD:.1% %GOLD% %GOLD:.0%", "12.9 12 13"},
             {"%RATIO:08.2%|%RATIO:.2%|%RATIO%", "00002.86|2.86|2.857"},
             {"%C_FREE_MBD:.1% %C_FREE_MBD% %C_FREE_MBD:>10.3%", "77808.5 77808.50  77808.500"},
             {"%REQ_RATIO:.3% %REQ_RATIO:.1%", "0.062 0.1"},  // exact halves go to the even digit
             {"%NET_BIAS:<7.2%|", "0.31   |"},
             {"%SL:.2% %USERNUM:5.1% %C_FREE_MB:.1%", "%SL:.2% %USERNUM:5.1% %C_FREE_MB:.1%"},
             {"%NAME:>6.3%", "   ADA"},
         });
}

}  // namespace
}  // namespace tolvek
