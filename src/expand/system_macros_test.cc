/*
 * Checks the text that macros give for board settings and status, by filling a HostData and asking
 * value_of for each macro. One test puts the same float in three fields and compares two formats;
 * the other loads records from text, then changes single fields and asks again.
 */
#include "expand/system_macros.h"

#include <gtest/gtest.h>

#include <cmath>

#include "expand/macros.h"
#include "host_fixture.h"

namespace tolvek {
namespace {

TEST(SystemMacros, FloatTexts) {
  struct Case {
    float value;
    const char* ratio;  // "%-5.3f"
    const char* bias;   // "%.3f"
  };
  // Exact ties go to the even digit: 0.0625 gives 0.062, but 0.1875 gives 0.188. The ratio format
  // pads to five characters, so "nan" gains two blanks there; a NaN loses its sign while an
  // infinity keeps it.
  const Case cases[] = {
      {0.5f, "0.500", "0.500"},          {1.0f, "1.000", "1.000"},
      {0.0f, "0.000", "0.000"},          {12.25f, "12.250", "12.250"},
      {-0.5f, "-0.500", "-0.500"},       {0.0625f, "0.062", "0.062"},
      {0.1875f, "0.188", "0.188"},       {0.001f, "0.001", "0.001"},
      {1234.5f, "1234.500", "1234.500"}, {0.3125f, "0.312", "0.312"},
      {std::nanf(""), "nan  ", "nan"},   {-std::nanf(""), "nan  ", "nan"},
      {INFINITY, "inf  ", "inf"},        {-INFINITY, "-inf ", "-inf"},
      {1e-45f, "0.000", "0.000"},
  };
  for (const Case& c : cases) {
    HostData host;
    host.syscfg.set_float(field(kConfigrec, "req_ratio"), c.value);
    host.syscfg.set_float(field(kConfigrec, "post_call_ratio"), c.value);
    host.status.set_float(field(kStatusrec, "net_bias"), c.value);
    EXPECT_EQ(value_of(host, "%REQ_RATIO%"), c.ratio) << c.value;
    EXPECT_EQ(value_of(host, "%PC_RATIO%"), c.ratio) << c.value;
    EXPECT_EQ(value_of(host, "%NET_BIAS%"), c.bias) << c.value;
  }
}

TEST(SystemMacros, FieldsAndFlags) {
  // 4294967295 and 65535 would show as negative numbers if read as signed 32-bit and 16-bit
  // values.
  HostData host = host_from(R"(
[config]
systemname = Sample BBS
newuserpw = SEAGULL
system_wwiv_number = 4294967295
[status]
users = 65535
callernum = 12
callernum1 = 65537
amsganon = 255
)");
  host.curspeed = "38400";
  EXPECT_EQ(value_of(host, "%SYSTEMNAME%"), "Sample BBS");
  EXPECT_EQ(value_of(host, "%NUP%"), "SEAGULL");
  EXPECT_EQ(value_of(host, "%SYSTEMWWIV#%"), "4294967295");
  EXPECT_EQ(value_of(host, "%NUMUSERS%"), "65535");
  // The text follows callernum1, not the 12 in callernum.
  EXPECT_EQ(value_of(host, "%CALLERNUM%"), "65537");
  EXPECT_EQ(value_of(host, "%AMSGANON%"), "Y");
  EXPECT_EQ(value_of(host, "%CURSPEED%"), "38400");
  EXPECT_EQ(value_of(host, "%DATADIR%"), "");
  host.status.set_number(field(kStatusrec, "amsganon"), 0);
  EXPECT_EQ(value_of(host, "%AMSGANON%"), "N");
  // A text that fills its field without a NUL shows the whole field and nothing beyond.
  host.syscfg.set_text(field(kConfigrec, "systemphone"), "1234567890123XYZ");
  EXPECT_EQ(value_of(host, "%SYSTEMPHONE%"), "1234567890123");
}

}  // namespace
}  // namespace tolvek
