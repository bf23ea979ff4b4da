/*
 * Runs each byte count through all four units, with counts chosen at exact halves, just below a
 * carry and at the top of the 64-bit range.
 */
#include "expand/disk_macros.h"

#include <gtest/gtest.h>

namespace tolvek {
namespace {

TEST(DiskMacros, FourUnits) {
  struct Case {
    std::uint64_t bytes;
    const char *b, *k, *mbd, *mb;
  };
  // Halves go to the even neighbour: 1536 bytes are 1.5 kilobytes and show as 2, 2560 are 2.5 and
  // also show as 2, and 131072 are 0.125 megabytes and show as 0.12. The largest count would not
  // survive a conversion to double unchanged.
  const Case cases[] = {
      {0, "0", "0", "0.00", "0"},
      {512, "512", "0", "0.00", "0"},
      {1536, "1536", "2", "0.00", "0"},
      {2560, "2560", "2", "0.00", "0"},
      {3584, "3584", "4", "0.00", "0"},
      {131072, "131072", "128", "0.12", "0"},
      {393216, "393216", "384", "0.38", "0"},
      {524288, "524288", "512", "0.50", "0"},
      {1572864, "1572864", "1536", "1.50", "2"},
      {2621440, "2621440", "2560", "2.50", "2"},
      {3221225472u, "3221225472", "3145728", "3072.00", "3072"},
      {4294967295u, "4294967295", "4194304", "4096.00", "4096"},
      {1048575, "1048575", "1024", "1.00", "1"},
      {18446744073709551615u, "18446744073709551615", "18014398509481984", "17592186044416.00",
       "17592186044416"},
      {(1ull << 40) + 5242, "1099511633018", "1073741829", "1048576.00", "1048576"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(freespace(c.bytes, Unit::bytes), c.b) << c.bytes;
    EXPECT_EQ(freespace(c.bytes, Unit::kilobytes), c.k) << c.bytes;
    EXPECT_EQ(freespace(c.bytes, Unit::megabytes_2dp), c.mbd) << c.bytes;
    EXPECT_EQ(freespace(c.bytes, Unit::megabytes), c.mb) << c.bytes;
  }
}

}  // namespace
}  // namespace tolvek
