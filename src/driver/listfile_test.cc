/*
 * Runs parse_list_line over a table of single lines and checks either the two names cut out of
 * each or the failure returned, with no list file opened.
 */
#include "driver/listfile.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace tolvek {
namespace {

TEST(ListFile, ParseLine) {
  struct Case {
    const char* line;
    const char* error;  // the failure's message, none for a pair
    const char* fn;
    const char* fn1;
  };
  // The first three characters are cut before the output option is looked for. So "/O:A.OUT
  // /I:A.INP" loses its own "/O:" and fails, while " /I:A.INP" loses " /I" and keeps ":A.INP".
  const Case cases[] = {
      {"/I:WELCOME.INP /O:WELCOME.OUT\n", nullptr, "WELCOME.INP", "WELCOME.OUT"},
      {"/i:welcome.inp /o:welcome.out\n", nullptr, "WELCOME.INP", "WELCOME.OUT"},
      {"-I:A.INP,-O:A.OUT\n", nullptr, "A.INP", "A.OUT"},
      {"/I:A.INP -O:B.OUT /O:C.OUT\n", nullptr, "A.INP", "C.OUT"},
      {"/O:A.OUT /I:A.INP\n", "* Error in listfile L (can't determine outputfile).\n\n", "A.OUT",
       ""},
      {" /I:A.INP /O:A.OUT\n", nullptr, ":A.INP", "A.OUT"},
      {"/I:A.INP\n", "* Error in listfile L (can't determine outputfile).\n\n", "A.INP\n", ""},
      {"/I:A.INP /O:\n", nullptr, "A.INP", ""},
      {"/I:A.INP/O:B.OUT\n", nullptr, "A.INP/O:B.OUT\n", "B.OUT"},
      {"/I:A.INP /O:B,C.OUT junk\n", nullptr, "A.INP", "B,C.OUT"},
      {"/I:A.INP /O:B.OUT", nullptr, "A.INP", "B.OUT"},
      {"\n", "* Error in listfile L (can't determine inputfile).\n\n", "", ""},
      {"//I:A /O:B\n", "* Error in listfile L (can't determine inputfile).\n\n", "", ""},
      {"X /I:A /O:B\n", nullptr, "I:A", "B"},
  };
  for (const Case& c : cases) {
    const Expected<ListEntry> e = parse_list_line(c.line, "L");
    // The names in a failing row are never compared: an Expected that holds a failure has no pair
    // to read.
    if (c.error != nullptr) {
      ASSERT_FALSE(e) << c.line;
      EXPECT_EQ(e.error().message, c.error) << c.line;
      EXPECT_EQ(e.error().code, kExitUserList);
      continue;
    }
    // Ends the test on a failure, since the checks below dereference e.
    ASSERT_TRUE(e) << c.line;
    EXPECT_EQ(e->fn, c.fn) << c.line;
    EXPECT_EQ(e->fn1, c.fn1) << c.line;
  }
}

}  // namespace
}  // namespace tolvek
