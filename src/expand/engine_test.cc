#include "expand/engine.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "host_fixture.h"

namespace tolvek {
namespace {

class EngineTest : public ::testing::Test {
 protected:
  HostData host = host_from(R"(
[config]
systemname = Sample %DATE1% BBS
sysopname = Op %TIME%
[status]
date1 = 12/21/26
[user 12]
name = JOHN SMITH
sl = 50
note = has %SL% and %NAME%
[chain]
usernum = 12
)");
  FakeClock clock;
  FakeDisks disks;

  std::string expand(std::string line) {
    Expander e(ValueContext{host, clock, disks});
    e.expand(line);
    return line;
  }
};

TEST_F(EngineTest, ScanningAndReplacement) {
  struct Case {
    const char* line;
    const char* want;
  };
  const Case cases[] = {
      {"Hi %NAME%!\n", "Hi JOHN SMITH!\n"},
      {"%NAME% %NAME%", "JOHN SMITH %NAME%"},
      {"%name%/%Name%", "JOHN SMITH/%Name%"},
      {"%%NAME%", "%%NAME%"},
      {"%%%NAME%", "%%JOHN SMITH"},
      {"%NA%NAME%", "%NA%NAME%"},
      {"%FOO% 100% %SL%", "%FOO% 100% 50"},
      {"% %SL%", "% 50"},
      {"%PNAME%|%NAME#%|%PNAME#%", "John Smith|John Smith #12|John Smith #12"},
      {"%NOTE% %SL%", "has 50 and %NAME% %SL%"},
      {"%SYSTEMNAME%", "Sample 12/21/26 BBS"},
      {"%SYSOPNAME%", "Op %TIME%"},
      {"%DATE%|%DATE1%", "07/04/94|12/21/26"},
      {"%TIME% %time%", "00:00:00 %time%"},
      {"%UNKNOWN% %", "%UNKNOWN% %"},
      {"%S%NOTE%L%", "%Shas 50 and %NAME%L%"},
      // The closing '%' of a macro begins a partial match that hides the macro right after it,
      // unless that one comes later in the list than the first is replaced.
      {"%SL%%PNAME%", "50%PNAME%"},
      {"%PNAME%%SL%", "John Smith50"},
      {"%NAME%%PNAME%%NAME#%%PNAME#%", "JOHN SMITHJohn Smith%NAME#%%PNAME#%"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.line), c.want) << c.line;
}

// What a caller typed at sign-up is shown as typed: no macro is found in it, nor in a stretch
// that runs through it. The sysop's own texts are still searched.
TEST(EngineCallerText, ShownAsTyped) {
  const HostData host = host_from(R"(
[config]
newuserpw = SECRET
[user 5]
name = %SL%
realname = JO %NUP
zipcode = %
city = %NUP%
dataphone = %%NUP%
street = C_FREE_
note = %SL%
sl = 9
[chain]
usernum = 5
)");
  FakeClock clock;
  FakeDisks disks;
  disks.bytes[1] = 3 << 20;
  struct Case {
    const char* line;
    const char* want;
  };
  const Case cases[] = {
      {"%CITY%", "%NUP%"},
      {"%DATAPHONE%", "%%NUP%"},
      {"%REALNAME%%ZIP%", "JO %NUP%"},
      {"%NAME% %NOTE%", "%SL% 9"},
      {"%NOTE% %NAME%", "9 %SL%"},
      {"%PNAME% %NAME#%", "%sl% %sl% #5"},
      {"%N%CITY%UP%", "%N%NUP%UP%"},
      {"%STREET% %c_free_mb%", "C_FREE_ %c_free_mb%"},
      {"C_FREE_ %STREET% %c_free_mb%", "C_FREE_ C_FREE_ 3"},
  };
  for (const Case& c : cases) {
    Expander e(ValueContext{host, clock, disks});
    std::string line = c.line;
    e.expand(line);
    EXPECT_EQ(line, c.want) << c.line;
  }
}

// Typed text seals the stretches that run through it even when the macro before it gives an
// empty value: the "%S" after an empty last-on date and the typed name "L" never joins the "%D"
// before them into %DSL%.
TEST(EngineCallerText, SealedByTypedTextAfterAnEmptyValue) {
  const HostData host = host_from("[user 1]\nname = L\ndsl = 7\n[chain]\nusernum = 1\n");
  FakeClock clock;
  FakeDisks disks;
  Expander e(ValueContext{host, clock, disks});
  std::string line = "%D%LASTON%S%NAME%%";
  e.expand(line);
  EXPECT_EQ(line, "%DSL%");
}

TEST_F(EngineTest, DriveGroupsNeedTheirCapitalText) {
  disks.bytes = {0, 1536, 2621440, 0, 0};
  struct Case {
    const char* line;
    const char* want;
  };
  const Case cases[] = {
      {"%c_free_b%", "%c_free_b%"},
      {"%c_free_b% C_FREE_", "1536 C_FREE_"},
      {"%C_FREE_B% %c_free_k%", "1536 2"},
      {"%D_FREE_MB% %c_free_mb%", "2 %c_free_mb%"},
      {"%C_FREE_MB% %C_FREE_MBD% %C_FREE_MB%", "0 0.00 %C_FREE_MB%"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.line), c.want) << c.line;
}

TEST_F(EngineTest, ClockAndDisksAreReadOncePerMacroFound) {
  expand("%TIME% %C_FREE_B% %C_FREE_K% %D_FREE_B% %time%");
  EXPECT_EQ(clock.timer_reads, 1);
  EXPECT_EQ(disks.queries, (std::vector<int>{1, 1, 2}));
}

}  // namespace
}  // namespace tolvek
