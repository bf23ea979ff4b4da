#include "render/colour_codes.h"

#include <gtest/gtest.h>

#include "base/find_bytes.h"
#include "fakes.h"
#include "host_fixture.h"

namespace tolvek {
namespace {

// The host's default colour set.
constexpr CallerColours kDefault{{7, 11, 14, 13, 31, 10, 12, 9, 5, 3}, true};
// A caller whose colour 0 is bright white and colour 1 the grey a screen starts in.
constexpr CallerColours kBrightZero{{15, 7, 14, 13, 31, 10, 12, 9, 5, 3}, true};

std::string render(std::string_view text, const CallerColours& colours = kDefault) {
  ColourRenderer r(colours);
  std::string out;
  r.render(text, out);
  r.finish(out);
  return out;
}

// The output with each SGR sequence of an attribute written as {attribute in hex}, and ESC[0m
// as {end}: the attribute runs, and where a sequence is written. Other sequences stay.
std::string runs(std::string_view rendered) {
  std::string out;
  for (std::size_t i = 0; i < rendered.size(); ++i) {
    if (rendered.substr(i, 4) == "\x1b[0m") {
      out += "{end}";
      i += 3;
      continue;
    }
    if (rendered[i] != '\x1b') {
      out += rendered[i];
      continue;
    }
    const std::size_t m = rendered.find('m', i);
    const std::string_view seq = rendered.substr(i, m + 1 - i);
    out += seq;
    for (unsigned a = 0; a < 256; ++a) {
      if (sgr(static_cast<std::uint8_t>(a)) != seq) continue;
      char hex[8];
      std::snprintf(hex, sizeof hex, "{%02X}", a);
      out.replace(out.size() - seq.size(), seq.size(), hex);
    }
    i = m;
  }
  return out;
}

TEST(ColourCodes, Sequences) {
  EXPECT_EQ(sgr(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(sgr(0x0B), "\x1b[0;36;40;1m");  // bright cyan
  EXPECT_EQ(sgr(0x1F), "\x1b[0;37;44;1m");  // bright white on blue
  EXPECT_EQ(sgr(0x41), "\x1b[0;34;41m");    // blue on red
  EXPECT_EQ(sgr(0xCE), "\x1b[0;33;41;1;5m");
}

// The rules, for the caller with the host's default colours unless a case names others.
TEST(ColourCodes, Rules) {
  struct Case {
    std::string in, want;
    const CallerColours* colours = &kDefault;
  };
  // clang-format off
  const Case cases[] = {
      {"plain | text || x|y\r\n", "plain | text || x|y\r\n"},
      // Heart codes: the caller's colours 0-9, any other printable character attribute 7; the
      // first code always writes its sequence, later ones only a change.
      {"A\x03" "1B\x03" "1C\x03" "0D", "A{0B}BC{07}D{end}"},
      {"\x03" "0a\x03Zb\x03 c", "{07}abc{end}"},
      {"\x03" "2a\x03Zb", "{0E}a{07}b{end}"},
      {"\x03" "1a\x03 b", "{0B}a{07}b{end}"},
      {"a\x03\x7f" "b\x03\x01" "c\x03\xb0" "d", "abcd"},  // the code and what follows dropped
      // |#N as a heart code; no digit is colour 0, and the next character stays.
      {"|#2a|#b|#", "{0E}a{07}b{end}"},
      // |N and |NN: the foreground, background kept; from 16 the background, foreground kept.
      {"|12a|1b|123c|0", "{0C}a{01}b{0C}3c{00}{end}"},
      {"|#4a|17b|23c|09d", "{1F}ab{7F}c{79}d{end}"},
      {"|24a|07b|31c|99d", "{87}ab{F7}c{37}d{end}"},
      {"||12a |x|@N|{x}|[y]|", "|{0C}a |x|@N|{x}|[y]|{end}"},
      // A heart code or |#N that changed the colour goes back to colour 0 at the line's end;
      // a |NN colour carries over.
      {"\x03" "1a\r\nb\r\n", "{0B}a\r{07}\nb\r\n{end}"},
      {"|12a\r\nb\r\n\x03" "0c\r\n", "{0C}a\r\nb\r\n{07}c\r\n{end}"},
      {"\x03" "0a\r\n|12b\x03" "0\r\nc\r\n", "{07}a\r\n{0C}b{07}\r\nc\r\n{end}"},
      {"|#1a|12b\r\nc", "{0B}a{0C}b\r{07}\nc{end}"},
      // Colour 0 is the caller's, whatever the screen's first code gives.
      {"\x03" "1a\r\nb", "{07}a\r{0F}\nb{end}", &kBrightZero},
      {"|#1a\r\n|#0b", "{07}a\r{0F}\nb{end}", &kBrightZero},
      // A code cut off by the line end stays as it stands.
      {"a\x03\r\nb|\r\nc|#\r\n", "a\x03\r\nb|\r\nc{07}\r\n{end}"},
      // ANSI of the template's own passes unchanged.
      {"\x1b[1;31mred\x1b[0m", "\x1b[1;31mred{end}"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(runs(render(c.in, *c.colours)), c.want) << c.in;
}

// Without ANSI every code goes and no sequence comes in its place.
TEST(ColourCodes, CallerWithoutAnsi) {
  CallerColours plain = kDefault;
  plain.ansi = false;
  EXPECT_EQ(render("A\x03"
                   "1B|#2C|12D|17E\r\n\x03\r\n\x1b[0m|x",
                   plain),
            "ABCDE\r\n\x03\r\n\x1b[0m|x");
}

// A code cut between two writes is the same code.
TEST(ColourCodes, PiecesMeetAnywhere) {
  const std::string text =
      "a\x03"
      "1b|#2c|12d|17e||3\r\nf\x03\r\ng|#\r\n\x03"
      "2h|1";
  const std::string whole = render(text);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    for (std::size_t cut2 = cut; cut2 <= text.size(); ++cut2) {
      ColourRenderer r(kDefault);
      std::string out;
      r.render(std::string_view(text).substr(0, cut), out);
      r.render(std::string_view(text).substr(cut, cut2 - cut), out);
      r.render(std::string_view(text).substr(cut2), out);
      r.finish(out);
      ASSERT_EQ(out, whole) << cut << " " << cut2;
    }
  }
}

// The 32-byte scans and the 16-byte ones give the same bytes, with codes at every offset a block
// may cut and lines long and short.
TEST(ColourCodes, BothWidthsOfScan) {
  std::string text;
  for (int i = 0; i < 120; ++i) {
    text += std::string(static_cast<std::size_t>(i % 37), 'x');
    text += i % 3 == 0   ? "\x03"
                           "5"
            : i % 3 == 1 ? "|#3"
                         : "|12";
    if (i % 7 == 0) text += "\r\n";
  }
  const bool wide = wide_scans();
  const std::string as_run = render(text);
  wide_scans() = false;
  const std::string narrow = render(text);
  wide_scans() = wide;
  EXPECT_EQ(as_run, narrow);
  EXPECT_EQ(runs(narrow).size(), runs(as_run).size());
}

// Which colour set the host takes: sysstatus bit 1 ANSI, bit 2 colour; a WWIV 5 board always
// takes `colors`.
TEST(ColourCodes, CallerColoursFromTheRecord) {
  struct Case {
    unsigned sysstatus;
    bool wwiv5;
    std::uint8_t colour1;
    bool ansi;
  };
  const Case cases[] = {
      {0x3, false, 11, true}, {0x1, false, 15, true}, {0x0, false, 15, false},
      {0x1, true, 11, true},  {0x2, true, 11, false}, {0x8113, true, 11, true},
  };
  for (const Case& c : cases) {
    HostData host = host_from(
        "[user 1]\ncolors = 7 11 14 13 31 10 12 9 5 3\n"
        "bwcolors = 7, 15, 15, 15, 112, 15, 15, 7, 7, 7\nsysstatus = " +
        std::to_string(c.sysstatus) + "\n[chain]\nusernum = 1\n");
    host.wwiv5 = c.wwiv5;
    const CallerColours got = caller_colours(host);
    EXPECT_EQ(got.colours[1], c.colour1) << c.sysstatus << " " << c.wwiv5;
    EXPECT_EQ(got.colours[4], c.colour1 == 11 ? 31 : 112);
    EXPECT_EQ(got.ansi, c.ansi);
  }
}

// The stage renders what the writer hands on, a code cut between two writes included, finishes
// the screen on closing, and a failed write is still a failure.
TEST(ColourCodes, ColourStage) {
  MemoryFileSystem fs;
  std::unique_ptr<WriteFile> out = fs.open_write("OUT", nullptr);
  ColourStage stage(*out, kDefault);
  ASSERT_TRUE(stage.write("|#", {}));
  ASSERT_TRUE(stage.write("1x", {}));
  ASSERT_TRUE(stage.close());
  EXPECT_EQ(fs.files["OUT"], "\x1b[0;36;40;1mx\x1b[0m");
  fs.fail_writes = true;
  std::unique_ptr<WriteFile> failing = fs.open_write("FAIL", nullptr);
  ColourStage failed(*failing, kDefault);
  EXPECT_FALSE(failed.write("|12a", {}));
}

}  // namespace
}  // namespace tolvek
