#include "expand/process_file.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "host_fixture.h"

namespace tolvek {
namespace {

class ProcessFileTest : public ::testing::Test {
 protected:
  HostData host = host_from(R"(
[user 1]
name = JOHN SMITH
sl = 50
[chain]
usernum = 1
)");
  FakeClock clock;
  FakeDisks disks;
  MemoryFileSystem fs;
  Expander expander{ValueContext{host, clock, disks}};

  std::string expand(const std::string& tmpl) {
    fs.files["IN"] = tmpl;
    const Failure f = process_file("IN", "OUT", expander, fs);
    EXPECT_FALSE(f) << f.message;
    return fs.files["OUT"];
  }
};

TEST_F(ProcessFileTest, Lines) {
  EXPECT_EQ(expand(""), "");
  EXPECT_EQ(expand("plain\nline\n"), "plain\r\nline\r\n");
  EXPECT_EQ(expand("%SL%\r\nlast %SL%"), "50\r\nlast 50");
  EXPECT_EQ(expand("a\rb\x1A%SL%\n"), "ab");
  EXPECT_EQ(expand("ab\rc\r\nd\n"), "abc\r\nd\r\n");  // a lone CR in lines without '%'
  EXPECT_EQ(expand(std::string("\0%SL%\0\n", 7)), std::string("\0"
                                                              "50\0\r\n",
                                                              6));
}

TEST_F(ProcessFileTest, LongLinesGoInPiecesOf159) {
  // A macro across the boundary of two pieces is not replaced.
  const std::string head(155, '.');
  EXPECT_EQ(expand(head + "%NAME%\n"), head + "%NAME%\r\n");
  // Each piece is expanded on its own, so one line can show a macro twice.
  const std::string full(159, '-');
  EXPECT_EQ(expand(full + "%SL%" + full + "%sl%\n"), full + "50" + full + "50\r\n");
  // A macro ending at column 159 is in the first piece; one ending at column 160 is cut.
  EXPECT_EQ(expand(std::string(153, '.') + "%NAME%\n"), std::string(153, '.') + "JOHN SMITH\r\n");
  EXPECT_EQ(expand(std::string(154, '.') + "%NAME%\n"), std::string(154, '.') + "%NAME%\r\n");
  // Expansion may grow a line past 159 characters; nothing is cut.
  const std::string dots(140, '.');
  EXPECT_EQ(expand(dots + "%NAME% %PNAME%\n"), dots + "JOHN SMITH John Smith\r\n");
}

// A record's text that holds a line feed is written as DOS text too, with formats or without:
// the caller's terminal would show a bare LF as a staircase.
TEST(ProcessFile, ValueWithALineFeed) {
  const HostData host = host_from("[user 1]\nnote = \"one\\ntwo\"\n[chain]\nusernum = 1\n");
  FakeClock clock;
  FakeDisks disks;
  for (const bool formatted : {false, true}) {
    Expander expander{ValueContext{host, clock, disks}};
    expander.set_formatted(formatted);
    MemoryFileSystem fs;
    fs.files["IN"] = "[%NOTE%]\n";
    ASSERT_FALSE(process_file("IN", "OUT", expander, fs));
    EXPECT_EQ(fs.files["OUT"], "[one\r\ntwo]\r\n") << formatted;
  }
}

// What a stage that tells values apart is handed of the template's expansion, each value
// bracketed (MarkingSink).
std::string marked_by(const HostData& host, const std::string& tmpl, bool formatted,
                      ToldValues told) {
  FakeClock clock;
  FakeDisks disks;
  Expander expander{ValueContext{host, clock, disks}};
  expander.set_formatted(formatted);
  MemoryFileSystem fs;
  fs.files["IN"] = tmpl;
  std::string marked;
  const StageFor stage = [&marked, told](WriteFile&) {
    return std::make_unique<MarkingSink>(marked, told);
  };
  if (process_file("IN", "OUT", expander, fs, stage)) return "<failed>";
  return marked;
}

// A stage that tells values apart is told, on every way a line takes, which bytes each value
// gave and whether the caller typed them.
TEST(ProcessFile, StageToldTheValuesApart) {
  const HostData host =
      host_from("[user 1]\nname = ADA\nsl = 50\nnote = \"one\\ntwo\"\n[chain]\nusernum = 1\n");
  const std::string dots(150, '.');
  struct Case {
    std::string tmpl;
    bool formatted;
    std::string marked;
  };
  const Case cases[] = {
      {"Hi %NAME%, SL %SL%\n", false, "Hi {ADA}, SL [50]\r\n"},   // a whole line, one pass
      {"%SL% last", false, "[50] last"},                          // a piece
      {"%SL%SL% %NAME%\n", false, "[50]SL% {ADA}\r\n"},           // the full rules
      {"[%NOTE%]\n", false, "[[one\r\ntwo]]\r\n"},                // a value's line feed
      {dots + "%SL% %NAME%\n", false, dots + "[50] %NAME%\r\n"},  // a long line's pieces
      {"%NAME:>5%|%SL:<3%|\n", true, "{  ADA}|[50 ]|\r\n"},       // /F, a whole line
      {"%NAME:>5%", true, "{  ADA}"},                             // /F, the last line
      {"[%NOTE%]\n", true, "[[one\r\ntwo]]\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(marked_by(host, c.tmpl, c.formatted, ToldValues::all), c.marked + "<closed>")
        << c.tmpl;
}

// A stage told only of the values that may hold codes ('|' or 0x0F) is told of those alone, in
// every way.
TEST(ProcessFile, StageToldOfTheValuesWithCodes) {
  const HostData host = host_from(
      "[user 1]\nname = \"A|@S\"\nsl = 50\nnote = \"x\x0fy\"\ncity = Paris\n[chain]\nusernum = "
      "1\n");
  struct Case {
    std::string tmpl;
    bool formatted;
    std::string marked;
  };
  const Case cases[] = {
      {"%NAME% %SL% %CITY% %NOTE%\n", false, "{A|@S} 50 Paris [x\x0fy]\r\n"},
      {"%SL%SL% %NAME%\n", false, "50SL% {A|@S}\r\n"},
      {"%CITY% %SL% last", false, "Paris 50 last"},
      {"%NAME:>5% %CITY:<6%|\n", true, "{ A|@S} Paris |\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(marked_by(host, c.tmpl, c.formatted, ToldValues::with_codes), c.marked + "<closed>")
        << c.tmpl;
  }
}

// A value's bytes are marked where they land, however the writer's buffer cuts them.
TEST(ProcessFile, ValuesMarkedAcrossTheBuffer) {
  std::string marked;
  MarkingSink sink(marked);
  DosTextWriter writer(sink, 8);
  writer.write("ab");
  writer.write_value("c\nde\nfghij", false);
  writer.write_value_verbatim("0123456789", true);
  writer.write("z");
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(marked, "ab[c\r\nd][e][\r\nfgh][i][j]{01234567}{89}z");
}

TEST_F(ProcessFileTest, Failures) {
  Failure f = process_file("MISSING", "OUT", expander, fs);
  EXPECT_EQ(f.code, 4);
  EXPECT_EQ(f.message, "* Couldn't open MISSING.\r\n");
  EXPECT_EQ(fs.files.count("OUT"), 0u);
  fs.files["IN"] = "x";
  f = process_file("IN", "", expander, fs);
  EXPECT_EQ(f.code, 5);
  EXPECT_EQ(f.message, "* Couldn't open .\r\n");
  f = process_file("IN", "IN", expander, fs);
  EXPECT_EQ(f.code, 5);
  EXPECT_EQ(fs.files["IN"], "x");
  // A failed write leaves the previous output as it was.
  fs.files["OUT"] = "previous";
  fs.fail_writes = true;
  f = process_file("IN", "OUT", expander, fs);
  EXPECT_EQ(f.code, 6);
  EXPECT_EQ(f.message, "* Couldn't write OUT.\r\n");
  EXPECT_EQ(fs.files["OUT"], "previous");
  // So does a template that cannot be read to its end: its message, exit code 4.
  fs.fail_writes = false;
  fs.files["IN"] = std::string(5000, 'x') + "\n%SL%\n";
  fs.read_errors["IN"] = 3000;
  f = process_file("IN", "OUT", expander, fs);
  EXPECT_EQ(f.code, 4);
  EXPECT_EQ(f.message, "* Couldn't read IN.\r\n");
  EXPECT_EQ(fs.files["OUT"], "previous");
  fs.read_errors.clear();
  // So does a close that fails after every write went through.
  fs.fail_writes = false;
  fs.fail_close = true;
  f = process_file("IN", "OUT", expander, fs);
  EXPECT_EQ(f.code, 6);
  EXPECT_EQ(fs.files["OUT"], "previous");
}

}  // namespace
}  // namespace tolvek
