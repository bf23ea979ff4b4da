#include "render/host_language.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "host/screen_data.h"
#include "host_fixture.h"
#include "render/colour_codes.h"

namespace tolvek {
namespace {

// A caller like the host's test user: SL 10, 41 years old on the fake clock's day, colours of
// the host's default set.
HostData caller() {
  HostData host = host_from(
      "[user 2]\nname = ADA LOVELACE\nrealname = Augusta Ada King\ncity = Redmond\nsl = 10\n"
      "dsl = 0\nsex = 70\nmonth = 12\nday = 10\nyear = 52\nuk = 70000\ndk = 4321\nlogons = 4\n"
      "emailsent = 1\nfeedbacksent = 1\nar = 3\ngold = 12.9\ntimeon = 540\ncomp_type = 1\n"
      "screenlines = 24\nsysstatus = 3\nwwiv_regnum = 4000000000\n"
      "colors = 7 11 14 13 31 10 12 9 5 3\n"
      "[config]\nsystemname = Tolvek Test Board\nsystemphone = 555-123-4567\n"
      "[chain]\nusernum = 2\n");
  host.wwiv5 = true;  // the age from the birthday
  host.seconds_left = 600;
  host.seconds_used = 75;
  return host;
}

struct Language {
  HostData host = caller();
  FakeClock clock;
  FakeDisks disks;
  ScreenData screen;
  HostLanguage language;
  explicit Language(bool ansi = true)
      : language(ValueContext{host, clock, disks}, screen_data(), ansi,
                 [](std::size_t n) { return n - 1; }) {}
  static ScreenData screen_data() {
    ScreenData s;
    s.node = 3;
    s.computer_types = {"", "IBM AT", "Amiga"};
    s.time_per_day = 25;
    s.time_per_logon = 10;
    return s;
  }
};

TEST(HostLanguage, MacroCodes) {
  Language l;
  l.clock.day = {2026, 12, 25};
  l.clock.reading = {0, 0, 0};
  struct Case {
    char code;
    const char* shown;
  };
  const Case cases[] = {
      {'N', "ADA LOVELACE"},
      {'S', "10"},
      {'C', "Redmond"},
      {'l', "4"},
      {'~', "2"},
      {'*', "4000000000"},
      {'&', "ANSI"},
      {'A', "74"},
      {'B', "12/10/52"},
      {'X', "F"},
      {'R', "Augusta Ada King"},
      {'g', "12.900000"},
      {'z', "16.200"},
      {'y', "Amiga"},
      {'/', "12/25/2026"},
      {'%', "10"},
      {'o', "10"},
      {'Y', "Tolvek Test Board"},
      {'a', "English"},
      {'$', "0"},
      {'#', "2"},
      // What only the host knows, and no code, show nothing.
      {'W', ""},
      {'@', ""},
      {'J', ""},
      {'q', ""},
  };
  for (const Case& c : cases) EXPECT_EQ(l.language.macro(c.code), c.shown) << c.code;
  EXPECT_EQ(macro_code('N'), MacroCode::value);
  EXPECT_EQ(macro_code('W'), MacroCode::host_only);
  EXPECT_EQ(macro_code('q'), MacroCode::unknown);
}

// Without the hand-off file's lines the time left is the caller's whole time for the call, and
// none of it used.
TEST(HostLanguage, TimeWithoutTheHandoffLines) {
  Language l;
  l.host.seconds_left.reset();
  l.host.seconds_used.reset();
  EXPECT_EQ(l.language.macro('%'), "10");  // 10 minutes a call, 25 a day
  EXPECT_EQ(l.language.macro('o'), "9");   // 540 seconds before this call
}

// One table of expressions and what they show (and how: a value, the template's text, nothing,
// or left as written).
TEST(HostLanguage, Expressions) {
  Language l;
  using K = Evaluated::Kind;
  struct Case {
    const char* expression;
    K kind;
    const char* shown;
  };
  const Case cases[] = {
      {"user.name", K::value, "ADA LOVELACE"},
      {" USER.SL ", K::value, "10"},
      {"bbs.name", K::value, "Tolvek Test Board"},
      {"bbs.node", K::value, "3"},
      {"user.regnum", K::value, "4000000000"},  // unsigned, as the record holds it
      {"user.gender", K::value, "F"},
      {"user.ar", K::value, "Ar(AB)"},
      {"user.sysop", K::value, "false"},
      {"user.ansistr", K::value, "Color"},
      {"user.screenwidth", K::value, "80"},
      // Masks: quoted or bare, fill, alignment, width; a longer value is cut.
      {"user.name, \"<20\"", K::value, "ADA LOVELACE        "},
      {"user.name, \">14\"", K::value, "  ADA LOVELACE"},
      {"user.name, \"^16\"", K::value, "  ADA LOVELACE  "},
      {"user.name, \"^15\"", K::value, "  ADA LOVELACE "},
      {"user.name, \"*<14\"", K::value, "ADA LOVELACE**"},
      {"user.name, \"5\"", K::value, "ADA L"},
      {"user.name, >14", K::value, "  ADA LOVELACE"},
      {"user.sl, \"0>5\"", K::value, "00010"},
      // Conditions.
      {"if \"user.sl >= 10\", \"yes\", \"no\"", K::text, "yes"},
      {"if \"user.sl > 10\", \"yes\", \"no\"", K::text, "no"},
      {"if \"(user.sl > 5) && (user.age < 50)\", \"T\", \"F\"", K::text, "T"},
      {"if \"(user.sl > 5) && (user.age < 30)\", \"T\", \"F\"", K::text, "F"},
      {"if \"user.sl > 50 || user.city == 'redmond'\", \"T\", \"F\"", K::text, "T"},
      {"if \"user.ar == 'B'\", \"T\", \"F\"", K::text, "T"},
      {"if \"user.ar == 'C'\", \"T\", \"F\"", K::text, "F"},
      {"if \"user.sl + 1 == 11\", \"T\", \"F\"", K::text, "T"},
      // The host's 32-bit sums and products, which wrap around; a long chain stays in range.
      {"if \"65536 * 65536 == 0\", \"T\", \"F\"", K::text, "T"},
      {"if \"46341 * 46341 < 0\", \"T\", \"F\"", K::text, "T"},
      {"if \"100000 * 100000 / 10 == 141006540\", \"T\", \"F\"", K::text, "T"},
      {"if \"0 - 999999999 - 999999999 - 999999999 > 0\", \"T\", \"F\"", K::text, "T"},
      {"if \"999999999 * 999999999 * 999999999 * 999999999 * 999999999 / 0 == 0\", \"T\", "
       "\"F\"",
       K::text, "T"},
      // A long number is held to the largest 32-bit int; one past 64 bits is 0.
      {"if \"9999999999 == 2147483647\", \"T\", \"F\"", K::text, "T"},
      {"if \"2147483648 == 2147483647\", \"T\", \"F\"", K::text, "T"},
      {"if \"9223372036854775807 == 2147483647\", \"T\", \"F\"", K::text, "T"},
      {"if \"0 == 99999999999999999999\", \"T\", \"F\"", K::text, "T"},
      {"if \"9223372036854775808 != 0\", \"T\", \"F\"", K::text, "F"},
      {"if \"user.ansi\", \"T\", \"F\"", K::text, "T"},
      {"if \"\", \"T\", \"F\"", K::text, "T"},
      {"if \"user.sl != 10\", \"T\", \"F\", \">3\"", K::text, "  F"},
      {"if \"user.sl >= 10\", \"|#1hi|@S\", \"no\"", K::text, "|#1hi|@S"},
      {"yesno \"user.sl > 5\"", K::text, "Yes"},
      {"yesno \"user.sl > 50\", \"<5\"", K::text, "No   "},
      // Literals, a choice, the effects' final text.
      {"\"hello\"", K::text, "hello"},
      {"42", K::text, "42"},
      {"random \"a\", \"b\", \"c\"", K::text, "c"},
      {"spin \"spun\", 3", K::text, "|#3spun"},
      {"rainbow \"abc\"", K::text, "|#0a|#1b|#2c"},
      {"backprint \"ab\", 2, 1, 1", K::text, "|#2ab\x1b[D \x1b[D\x1b[D \x1b[D"},
      {"sleep 100", K::nothing, ""},
      {"", K::nothing, ""},
      // What only the host knows shows nothing.
      {"msg.title", K::nothing, ""},
      {"user.validated", K::nothing, ""},
      {"pausescr", K::nothing, ""},
      {"set pause off", K::nothing, ""},
      {"if \"cursub.x > 1\", \"a\", \"b\"", K::nothing, ""},
      // Not understood: left as written.
      {"user.nosuch", K::as_written, ""},
      {"user.firston", K::as_written, ""},
      {"foo", K::as_written, ""},
      {"foo.bar", K::as_written, ""},
      {"if \"user.sl >\", \"a\", \"b\"", K::as_written, ""},
      {"if \"user.nosuch > 1\", \"a\", \"b\"", K::as_written, ""},
      {"if \"user.sl > 1\", \"a\"", K::as_written, ""},
      {"if \"(user.sl > 1\", \"a\", \"b\"", K::as_written, ""},
      {"user.name, \"<20", K::as_written, ""},
  };
  for (const Case& c : cases) {
    const Evaluated e = l.language.expression(c.expression);
    EXPECT_EQ(static_cast<int>(e.kind), static_cast<int>(c.kind)) << c.expression;
    EXPECT_EQ(e.text, c.shown) << c.expression;
    // Each not shown says why.
    if (c.kind == K::as_written) {
      EXPECT_FALSE(e.problem.empty()) << c.expression;
    }
  }
}

// The screen as the caller gets it, with the language: ESC shown as "~".
std::string screen(std::string_view text, std::span<const ValueSpan> values = {},
                   bool ansi = true) {
  Language l(ansi);
  CallerColours colours{{7, 11, 14, 13, 31, 10, 12, 9, 5, 3}, ansi};
  ColourRenderer r(colours, &l.language);
  RenderBuffer buf;
  std::string out;
  char* end = r.render(text, values, buf);
  out.append(buf.begin(), end);
  end = r.finish(buf);
  out.append(buf.begin(), end);
  for (char& c : out)
    if (c == '\x1b') c = '~';
  return out;
}

TEST(HostLanguage, OnTheScreen) {
  struct Case {
    const char* in;
    const char* out;
  };
  // clang-format off
  const Case cases[] = {
      {"Hi |@N, SL |@S\r\n", "Hi ADA LOVELACE, SL 10\r\n"},
      {"\x0f\x0fN and \x0f" "xS\r\n", "ADA LOVELACE and 10\r\n"},
      {"[|{user.name, \"<14\"}]", "[ADA LOVELACE  ]"},
      {"|{if \"user.sl >= 10\", \"|#1hi |@S\", \"no\"}", "~[0;36;40;1mhi 10~[0m"},
      // Cursor codes, as the host writes them.
      {"|[3C|[D|[2A|[B|[0C", "~[3C~[D~[2A~[B"},
      {"|[10;5Hx|[5;99H", "~[5;10Hx~[24;5H"},
      {"|[J", "~[0;37;40m~[2J~[1;1H~[0m"},
      {"a|[Kb|[1Kc|[2Kd", "a~[Kb~[1Kc~[2Kd"},
      // Not understood, or cut by the line's end: as written.
      {"|{user.nosuch} |{user.sl|[10H|[q|@\r\n", "|{user.nosuch} |{user.sl|[10H|[q|@\r\n"},
      {"|{user.sl\r\n}", "|{user.sl\r\n}"},
      {"\x0fN\r\n\x0f", "\x0fN\r\n\x0f"},
      // What only the host knows: nothing.
      {"[|@W|{msg.x}|{pausescr}]", "[]"},
      // The template's own SGR sequences set the colour the codes compare with.
      {"|#1abc~[0m def |#1ghi", "~[0;36;40;1mabc~[0m def ~[0;36;40;1mghi~[0m"},
      {"~[44m|#0x", "~[44m~[0;37;40mx~[0m"},
      {"~[1;33my|#0z", "~[1;33my~[0;37;40mz~[0m"},
      {"~[0;36;1m|#1x", "~[0;36;1mx"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string in = c.in;
    for (char& ch : in)
      if (ch == '~') ch = '\x1b';
    EXPECT_EQ(screen(in), c.out) << c.in;
  }
}

// A caller without ANSI: no sequence for moves, places or erasures; a clear screen is a form
// feed.
TEST(HostLanguage, CallerWithoutAnsi) {
  EXPECT_EQ(screen("a|[3Cb|[1;1Hc|[Kd|[Je|@S", {}, false),
            "abcd\x0c"
            "e10");
}

// A value's bytes are never read as the language: a name holding cursor codes or expressions
// shows them as typed, its colour codes rendered.
TEST(HostLanguage, ValuesAreNotRead) {
  const std::string text = "<|[2J|{user.sl}|@S|#1x\x0f\x0fN> |@S";
  const ValueSpan value[] = {{1, 25, true}};
  EXPECT_EQ(screen(text, value), "<|[2J|{user.sl}|@S~[0;36;40;1mx\x0f\x0fN> 10~[0m");
  // A code that runs into a value is no code.
  const ValueSpan inside[] = {{8, 10, true}};
  EXPECT_EQ(screen("|{user.sl} x", inside), "|{user.sl} x");
}

// A code cut between two writes is the same code, however the writes fall.
TEST(HostLanguage, PiecesMeetAnywhere) {
  const std::string text =
      "a|@Nb|{if \"user.sl > 5\", \"|#2y\", \"n\"}c|[10;5H\x0f\x0fS\x1b[1;33m|#0\r\n|{user.city}|";
  const ValueSpan value[] = {{40, 44, false}};
  const std::string whole = screen(text, value);
  Language l;
  CallerColours colours{{7, 11, 14, 13, 31, 10, 12, 9, 5, 3}, true};
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    ColourRenderer r(colours, &l.language);
    RenderBuffer buf;
    std::string out;
    std::vector<ValueSpan> first, second;
    for (const ValueSpan& v : value) {
      if (v.begin < cut) first.push_back({v.begin, std::min(v.end, cut), v.typed});
      if (v.end > cut) second.push_back({std::max(v.begin, cut) - cut, v.end - cut, v.typed});
    }
    char* end = r.render(std::string_view(text).substr(0, cut), first, buf);
    out.append(buf.begin(), end);
    end = r.render(std::string_view(text).substr(cut), second, buf);
    out.append(buf.begin(), end);
    end = r.finish(buf);
    out.append(buf.begin(), end);
    for (char& c : out)
      if (c == '\x1b') c = '~';
    ASSERT_EQ(out, whole) << cut;
  }
}

TEST(ScreenData, BoardFiles) {
  const std::vector<std::string> types = computer_types_from_ini(
      "[OTHER]\nCOMP_TYPE[1] = no\n[CTYPES]\r\nCOMP_TYPE[1]  = IBM AT ; a comment\r\n"
      "comp_type[3] = Amiga\nCOMP_TYPE[x] = bad\n[NEXT]\nCOMP_TYPE[2] = no\n");
  EXPECT_EQ(types, (std::vector<std::string>{"", "IBM AT", "", "Amiga"}));
  ScreenData d;
  EXPECT_TRUE(sl_limits_from_json(
      R"({"sl":[{"key":9,"value":{"time_per_day":1}},{"key":10,"value":{"time_per_day":25,)"
      R"("time_per_logon":10,"ability":32}}]})",
      10, d));
  EXPECT_EQ(d.time_per_day, 25);
  EXPECT_EQ(d.time_per_logon, 10);
  EXPECT_EQ(d.ability, 32u);
  EXPECT_FALSE(sl_limits_from_json("{not json", 10, d));
  EXPECT_FALSE(sl_limits_from_json(R"({"sl":[]})", 10, d));
}

}  // namespace
}  // namespace tolvek
