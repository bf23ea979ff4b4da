#include "driver/listfile.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace tolvek {
namespace {

TEST(ListFile, ParseLine) {
  struct Case {
    const char* line;
    ListError error;
    const char* fn;
    const char* fn1;
  };
  const Case cases[] = {
      {"/I:WELCOME.INP /O:WELCOME.OUT\n", ListError::none, "WELCOME.INP", "WELCOME.OUT"},
      {"/i:welcome.inp /o:welcome.out\n", ListError::none, "WELCOME.INP", "WELCOME.OUT"},
      {"-I:A.INP,-O:A.OUT\n", ListError::none, "A.INP", "A.OUT"},
      {"/I:A.INP -O:B.OUT /O:C.OUT\n", ListError::none, "A.INP", "C.OUT"},
      {"/O:A.OUT /I:A.INP\n", ListError::no_output, "A.OUT", ""},
      {" /I:A.INP /O:A.OUT\n", ListError::none, ":A.INP", "A.OUT"},
      {"/I:A.INP\n", ListError::no_output, "A.INP\n", ""},
      {"/I:A.INP /O:\n", ListError::none, "A.INP", ""},
      {"/I:A.INP/O:B.OUT\n", ListError::none, "A.INP/O:B.OUT\n", "B.OUT"},
      {"/I:A.INP /O:B,C.OUT junk\n", ListError::none, "A.INP", "B,C.OUT"},
      {"/I:A.INP /O:B.OUT", ListError::none, "A.INP", "B.OUT"},
      {"\n", ListError::no_input, "", ""},
      {"//I:A /O:B\n", ListError::no_input, "", ""},
      {"X /I:A /O:B\n", ListError::none, "I:A", "B"},
  };
  for (const Case& c : cases) {
    ListEntry e;
    EXPECT_EQ(parse_list_line(c.line, e), c.error) << c.line;
    if (c.error == ListError::no_input) continue;
    EXPECT_EQ(e.fn, c.fn) << c.line;
    if (c.error == ListError::none) {
      EXPECT_EQ(e.fn1, c.fn1) << c.line;
    }
  }
}

}  // namespace
}  // namespace tolvek
