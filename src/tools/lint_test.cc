#include "tools/lint.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "host_fixture.h"

namespace tolvek {
namespace {

std::vector<std::string> findings(const std::string& tmpl, const ValueContext* board = nullptr,
                                  std::size_t width = 80, bool formatted = false,
                                  bool colour = false) {
  auto file = memory_file(tmpl, 7);
  LintOptions options;
  options.board = board;
  options.width = width;
  options.formatted = formatted;
  options.colour = colour;
  std::vector<std::string> out;
  for (const Finding& f : lint(*file, options).findings)
    out.push_back(std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + f.text);
  return out;
}

using V = std::vector<std::string>;

// A board whose caller has a long name.
struct LongName {
  const HostData host =
      host_from("[user 1]\nname = A VERY LONG NAME INDEED\nsl = 10\n[chain]\nusernum = 1\n");
  FakeClock clock;
  FakeDisks disks;
  const ValueContext board{host, clock, disks};
};

TEST(Lint, TheTrapsOfTemplates) {
  const std::string dots(157, '.');
  struct Case {
    std::string tmpl;
    V want;
  };
  const Case cases[] = {
      {"Hi %NAME%, SL %sl%.\n", {}},
      {"100% sure, 50 %\n", {}},
      {"%SYSOPNAM%\n",
       {"1:1: %SYSOPNAM% is no macro and stays as typed; did you mean %SYSOPNAME%?"}},
      {"%XYZZY%\n", {"1:1: %XYZZY% is no macro and stays as typed"}},
      // The beginning of a name is enough, when it begins few.
      {"%SYSOP% %sysop%\n",
       {"1:1: %SYSOP% is no macro and stays as typed; did you mean %SYSOPNAME%?",
        "1:9: %sysop% is no macro and stays as typed; did you mean %SYSOPNAME%?"}},
      {"%SYSTEM%\n",
       {"1:1: %SYSTEM% is no macro and stays as typed; did you mean %SYSTEMNAME%, "
        "%SYSTEMPHONE% or %SYSTEMWWIV#%?"}},
      {"%DA% %C_FREE_% %LO%\n",
       {"1:1: %DA% is no macro and stays as typed",
        "1:6: %C_FREE_% is no macro and stays as typed; did you mean %C_FREE_B%?",
        "1:16: %LO% is no macro and stays as typed"}},
      // A macro without its closing '%'.
      {"Hello %NAME, welcome %SL\n",
       {"1:7: %NAME has no closing '%' and stays as typed; did you mean %NAME%?",
        "1:22: %SL has no closing '%' and stays as typed; did you mean %SL%?"}},
      {"%SL%NAME, %NAMES 100% %C_FREE_MBD%\n", {}},
      {"%SL%%PNAME%\n",
       {"1:5: %PNAME% stays as typed: the search never steps back, and the '%' at column 4 "
        "takes the one that opens it"}},
      {"%PNAME%%SL%\n", {}},
      {"%%NAME%\n",
       {"1:2: %NAME% stays as typed: the search never steps back, and the '%' at column 1 "
        "takes the one that opens it"}},
      {"%%%NAME%\n", {}},
      {"%NAME% %Name%\n",
       {"1:8: a second %NAME% on one line stays as typed: only the first is replaced"}},
      {"%NAME%\n%NAME%\n", {}},
      {"%c_free_mb%\n",
       {"1:1: %c_free_mb% stays as typed: its drive's macros expand only on a line that holds "
        "C_FREE_ in capitals"}},
      {"%c_free_mb% %C_FREE_B%\n", {}},
      {dots + "%SL%\n",
       {"1:158: %SL% is cut by the 159-character piece boundary at column 160 and stays as "
        "typed"}},
      {std::string(155, '-') + "%SL% %SL%\n", {}},  // one in each piece
      {"a\nb %NAMR%\r\n", {"2:3: %NAMR% is no macro and stays as typed; did you mean %NAME%?"}},
      {"%NAME%\x1A%NAMR%\n", {}},  // Ctrl-Z ends the template
      // Formatted macros need /F.
      {"%SL:>3% and %NAME:<20% %SL:x%\n",
       {"1:1: %SL:>3% is a formatted macro and stays as typed: formats work with tolvek /F "
        "(tolvek-lint --format)",
        "1:13: %NAME:<20% is a formatted macro and stays as typed: formats work with tolvek /F "
        "(tolvek-lint --format)"}},
      // UTF-8 typed into a code page 437 template; never box art whose bytes happen to be UTF-8.
      {"Caf\xC3\xA9 au lait\n",
       {"1:4: \"\xC3\xA9\" is UTF-8 text, but templates are code page 437: the caller sees "
        "\"\xE2\x94\x9C\xE2\x8C\x90\""}},
      {"a \xE2\x80\x9Cquote\xE2\x80\x9D\n",
       {"1:3: \"\xE2\x80\x9C\" and \"\xE2\x80\x9D\" are UTF-8 text, but templates are code page "
        "437: the caller sees \"\xCE\x93\xC3\x87\xC2\xA3\" and \"\xCE\x93\xC3\x87\xC2\xA5\""}},
      {"\xC9\xCD\xCD\xBB\n\xCD\xBB \xC8\xCD\xBC\n\xCD\xBB\n", {}},
      {"\xC3\xA9\xB0 box art\n", {}},  // a valid pair first, the rest of the line not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(findings(c.tmpl), c.want) << c.tmpl;
}

// Colour codes typed as text matter where the chain renders them (/A, tolvek-lint --ansi).
TEST(Lint, ColourCodesTypedAsText) {
  const std::string tmpl =
      "^C1Hello ^C \x03"
      "2there ^C9\n";
  EXPECT_EQ(findings(tmpl), V{});
  const V want = {
      "1:1: \"^C1\" shows as typed: a colour code is the byte Ctrl-C (0x03) and a digit, not the "
      "letters ^C",
      "1:21: \"^C9\" shows as typed: a colour code is the byte Ctrl-C (0x03) and a digit, not "
      "the letters ^C"};
  EXPECT_EQ(findings(tmpl, nullptr, 80, false, true), want);
  EXPECT_EQ(findings(tmpl, nullptr, 80, true, true), want);
}

// Formatted templates: every occurrence expands, so only unknown names and malformed formats
// are findings.
TEST(Lint, FormattedTemplates) {
  struct Case {
    std::string tmpl;
    V want;
  };
  const Case cases[] = {
      {"%NAME% %NAME% %SL%%PNAME% %%NAME% %c_free_mb% %PNAME:<20% %DATE:yyyy|>9%\n", {}},
      {"%NAMR:<20%\n", {"1:1: %NAMR% is no macro and stays as typed; did you mean %NAME%?"}},
      {"%SL:x% %DATE:qq%\n",
       {"1:1: %SL:x% stays as typed: \"x\" is no format for it",
        "1:8: %DATE:qq% stays as typed: \"qq\" is no format for it"}},
      {std::string(200, '.') + "%SL:>300%\n",
       {"1:201: %SL:>300% stays as typed: \">300\" is no format for it"}},
      {"%SL:.2% %RATIO:08.2% %NAME:.3%\n",
       {"1:1: %SL:.2% stays as typed: a whole number takes no precision"}},
      {"%PNAME:<20% %NAME\n",
       {"1:13: %NAME has no closing '%' and stays as typed; did you mean %NAME%?"}},
  };
  for (const Case& c : cases) EXPECT_EQ(findings(c.tmpl, nullptr, 80, true), c.want) << c.tmpl;
}

// Bytes that show as no character, a SAUCE record the caller would see, heart codes that take
// an escape with them under /A, and UTF-8 judged on the whole file.
TEST(Lint, BytesTheCallerDoesNotSee) {
  struct Case {
    std::string tmpl;
    bool colour;
    V want;
  };
  const Case cases[] = {
      {std::string("a\0b\x07"
                   "c\bd\xFF"
                   "e\n",
                   10),
       false,
       {"1:2: a NUL byte shows nothing on the caller's terminal: what follows it moves left",
        "1:4: a BEL byte (0x07) rings the caller's bell and shows nothing",
        "1:6: a backspace (0x08) moves the caller's cursor back: the character before it is "
        "written over",
        "1:8: byte 0xFF is telnet's IAC: a telnet connection swallows it with the byte after it"}},
      {"art\r\nCOMNTa comment" + std::string(59, ' ') + "SAUCE00 title",
       false,
       {"2:1: the SAUCE record has no Ctrl-Z before it, so the caller sees it as text: put a "
        "Ctrl-Z (0x1A) before \"COMNT\""}},
      {"art\r\n\x1a"
       "SAUCE00 title",
       false,
       {}},  // kept from the screen
      {"\x03\x1b[0mx\x03\x80y\x03"
       "1z\n",
       true,
       {"1:1: a heart code (Ctrl-C) before ESC: with /A both go, and the caller sees \"[0m\" as "
        "text",
        "1:7: a heart code (Ctrl-C) before byte 0x80: with /A both go"}},
      {"\x03\x1b[0mx\n", false, {}},  // without /A the heart is a glyph, the ESC an escape
      // CP437 box art whose pairs are UTF-8 on one line is CP437 when the file as a whole is.
      {"\xC3\xB4\xC3\xB4\n\xC2\xC1\n", false, {}},
      {"\xC2\xBD and \xC3\xA9\n\xE2\x82\xAC\n",
       false,
       {"1:1: \"\xC2\xBD\" and \"\xC3\xA9\" are UTF-8 text, but templates are code page 437: the "
        "caller sees \"\xE2\x94\xAC\xE2\x95\x9C\" and \"\xE2\x94\x9C\xE2\x8C\x90\"",
        "2:1: \"\xE2\x82\xAC\" is UTF-8 text, but templates are code page 437: the caller sees "
        "\"\xCE\x93\xC3\xA9\xC2\xBC\""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(findings(c.tmpl, nullptr, 80, false, c.colour), c.want) << c.tmpl;
}

// The screen as the caller's terminal lays it out: art that relies on the wrap, rows placed by
// cursor positioning and sequences that take no cell are no finding; a macro that pushes text
// past the edge (after blanks or a cursor move), a full row before a line end, are.
TEST(Lint, WidthsAsTheTerminalLaysThemOut) {
  const LongName named;
  const ValueContext& board = named.board;
  const std::string art(150, '\xDB');
  struct Case {
    std::string tmpl;
    V want;
  };
  const Case cases[] = {
      {art + "\r\n" + art.substr(0, 100) + "\r\n", {}},  // wrap-reliant art, as drawn
      {"\x1b[5;70H%SL%\x1b[1;1H" + std::string(79, '-') + "\r\n", {}},
      {std::string(300, ' ') + "\x1b[1;1Hx\r\n", {}},  // wraps without macros too
      {"\x1b]0;"
       "" + std::string(300, 't') +
           "\x07"
           "ab\x1b(Bc\r\n",
       {}},  // no cell for either
      {std::string(60, ' ') + "%NAME%\r\n",
       {"1:1: the line is 83 columns wide when expanded, more than 80 (screen row 1); 90 with the "
        "widest values"}},
      {"x\r\n%NAME%\x1b[60Cy\r\n",
       {"2:1: a cursor move runs past column 80 when expanded and stops at the edge: what "
        "follows it is moved (screen row 2); 91 with the widest values",
        "2:1: the line fills all 80 columns: the cursor is on the next row already, and its "
        "line end leaves a blank row (screen row 2)"}},  // y lands in the last column
      {std::string(80, '=') + "\r\nnext\r\n",
       {"1:1: the line fills all 80 columns: the cursor is on the next row already, and its "
        "line end leaves a blank row (screen row 1)"}},
      {std::string(66, '-') + "|{user.name}|@N\r\n", {}},  // the host's codes: not measured
      {art + "\r\n" + std::string(70, ' ') + "%NAME%\r\n",
       {"2:1: the line is 93 columns wide when expanded, more than 80 (screen row 3); 100 with "
        "the widest values"}},
  };
  for (const Case& c : cases) EXPECT_EQ(findings(c.tmpl, &board), c.want) << c.tmpl;
  // A VT terminal leaves no blank row after a full one.
  auto file = memory_file(std::string(80, '=') + "\r\nnext\r\n");
  LintOptions vt;
  vt.board = &board;
  vt.vt = true;
  EXPECT_TRUE(lint(*file, vt).findings.empty());
}

// Under /A the host's language: what only the host knows shows nothing, what it does not
// understand stays as written, a byte 0x0F takes two bytes with it; with a board, the columns are
// counted as the language shows them.
TEST(Lint, HostLanguageUnderAnsi) {
  const std::string tmpl =
      "|@N |@W |@q |{user.name, \"<20\"} |{user.nosuch} |{msg.title} |{pausescr}\r\n"
      "|{if \"user.sl >\", \"a\", \"b\"} |{if \"(user.sl > 5\", \"a\", \"b\"} \x0f\x0fN\r\n"
      "|{user.name\r\n";
  const V want = {
      "1:5: only the host knows |@W: it shows nothing here",
      "1:9: |@q is no code of the host's: it shows nothing",
      "1:33: |{user.nosuch} stays as written: user.nosuch is no attribute",
      "1:48: only the host knows msg.title: |{msg.title} shows nothing here",
      "1:61: only the host knows pausescr: |{pausescr} shows nothing here",
      "2:1: |{if \"user.sl >\", \"a\", \"b\"} stays as written: the condition ends early",
      "2:29: |{if \"(user.sl > 5\", \"a\", \"b\"} stays as written: a ( is not closed",
      "2:60: a byte 0x0F starts one of the host's codes: with /A neither it nor the two bytes "
      "after it show (0x0F, any byte and X are |@X)",
      "3:1: |{ is not closed on its line: it stays as written",
  };
  EXPECT_EQ(findings(tmpl, nullptr, 80, false, true), want);
  EXPECT_EQ(findings(tmpl), V{});  // without /A the codes reach the caller as written
  const LongName named;
  EXPECT_EQ(
      findings(std::string(50, '-') + "|{user.name, \"<40\"}\r\n", &named.board, 80, false, true),
      V{"1:1: the line is 90 columns wide when expanded, more than 80 (screen row 1)"});
  EXPECT_EQ(findings(std::string(50, '-') + "|{user.name, \"<20\"}|[2D\r\n", &named.board, 80,
                     false, true),
            V{});
}

// With a board, lines the expansion pushes past the screen's edge, as the caller's terminal lays
// them out; colour codes, SGR sequences and CR LF take no columns.
TEST(Lint, WidthWithABoard) {
  const LongName named;
  const ValueContext& board = named.board;
  EXPECT_EQ(findings("\x1B[1;31m%NAME%\x1B[0m\r\n", &board, 24), V{});
  // 23 columns filled: the cursor is on the next row, and the line end makes a blank one.
  EXPECT_EQ(findings("\x1B[1;31m%NAME%\x1B[0m\r\n", &board, 23),
            V{"1:1: the line fills all 23 columns: the cursor is on the next row already, and its "
              "line end leaves a blank row (screen row 1)"});
  EXPECT_EQ(
      findings("[%NAME%]\n", &board, 23),
      V{"1:1: the line is 25 columns wide when expanded, more than 23 (screen row 1); 32 with the "
        "widest values"});
  // ESC[2J clears the screen and puts the cursor home: the line reaches 2 columns.
  EXPECT_EQ(screen_width("\x1B[0;1;36mab\x1B[2Jc\r\n"), 2u);
  // Colour codes take no column; a tab goes on to the next multiple of 8.
  EXPECT_EQ(screen_width("\x03"
                         "1ab|#2c|12d|17|x\x03\x7f\r\n"),
            6u);
  EXPECT_EQ(screen_width("ab\tc\t\td"), 25u);
}

}  // namespace
}  // namespace tolvek
