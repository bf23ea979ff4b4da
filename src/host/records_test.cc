/*
 * Pins the record layouts and their decoding to literal bytes at literal offsets. The images are
 * built by hand, without the setters, so an encoding mistake cannot cancel out the same mistake in
 * decoding. The cases go from array sizes and empty images through numbers and bit fields to
 * images shorter or longer than the record.
 */
#include "host/records.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvek {
namespace {

// The caller must keep offset plus the number of bytes within size, since std::copy does not check
// it.
std::vector<std::uint8_t> image_with(std::size_t size, std::size_t offset,
                                     std::vector<std::uint8_t> bytes) {
  std::vector<std::uint8_t> image(size, 0);
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
  return image;
}

TEST(Records, SizesOfTheSubRecordArrays) {
  EXPECT_EQ(field(kConfigrec, "sl").size, 3584);
  EXPECT_EQ(field(kConfigrec, "autoval").size, 80);
  EXPECT_EQ(field(kConfigrec, "arcs").size, 400);
}

TEST(Records, ZeroImageDecodesToZeroes) {
  // The empty image takes the constructor's path without a copy.
  const Record user(kUserrec, {});
  EXPECT_EQ(user.text(field(kUserrec, "name")), "");
  EXPECT_EQ(user.float_value(field(kUserrec, "gold")), 0.0f);
  for (const BitField& b : kUserBits) EXPECT_EQ(user.bits(b), 0u) << b.name;
  const Record cfg(kConfigrec, {});
  EXPECT_EQ(cfg.text(field(kConfigrec, "datadir")), "");
}

TEST(Records, LittleEndianNumbers) {
  const Record user(kUserrec, image_with(1024, 714, {0x34, 0x12}));
  EXPECT_EQ(user.unsigned_value(field(kUserrec, "uploaded")), 4660u);
  // The 1 is in the third byte, so it counts 1 << 16 = 65536; reading only two bytes would give 0.
  const Record user2(kUserrec, image_with(1024, 788, {0, 0, 1, 0}));
  EXPECT_EQ(user2.unsigned_value(field(kUserrec, "uk")), 65536u);
  EXPECT_EQ(Record(kConfigrec, image_with(5660, 5313, {0x00, 0x04}))
                .signed_value(field(kConfigrec, "userreclen")),
            1024);
  EXPECT_EQ(Record(kConfigrec, image_with(5660, 5313, {0xFF, 0xFF}))
                .signed_value(field(kConfigrec, "userreclen")),
            -1);
  EXPECT_EQ(Record(kConfigrec, image_with(5660, 988, {0, 0, 0x80, 0x3F}))
                .float_value(field(kConfigrec, "req_ratio")),
            1.0f);
  // Both 16-bit halves are 1, giving 65536 + 1, so a lost or swapped half shows.
  const Record status(kStatusrec, image_with(151, 94, {1, 0, 1, 0}));
  EXPECT_EQ(status.unsigned_value(field(kStatusrec, "callernum1")), 65537u);
}

TEST(Records, BitFields) {
  auto bits = [](const Record& r) {
    std::string s;
    // Lists every row in table order, so a flag that leaks into a neighbour fails too; a new or
    // moved row changes the expected texts.
    for (const BitField& b : kUserBits)
      s += std::string(b.name) + "=" + std::to_string(r.bits(b)) + " ";
    return s;
  };
  // 0xE0 sets bits 5 to 7, the whole of qwk_archive (7), and 0xF0 sets bits 12 to 15, the whole of
  // qwk_protocol (15).
  const Record qwk(kUserrec, image_with(1024, 1019, {0xE0, 0xF0}));
  EXPECT_EQ(bits(qwk),
            "qwk_dont_scan_mail=0 qwk_delete_mail=0 qwk_dontsetnscan=0 qwk_remove_color=0 "
            "qwk_convert_color=0 qwk_archive=7 qwk_leave_bulletin=0 qwk_dontscanfiles=0 "
            "qwk_keep_routing=0 qwk_protocol=15 use_internal_tag=0 use_menusys=0 use_three=0 "
            "use_four=0 use_five=0 use_six=0 use_seven=0 use_eight=0 ");
  // 0x07 in the second byte sets bits 8 to 10. The two zeros are list_config, and 0x81 falls on
  // byte 1023, setting its first and last flags.
  const Record flags(kUserrec, image_with(1024, 1019, {0x01, 0x07, 0, 0, 0x81}));
  EXPECT_EQ(bits(flags),
            "qwk_dont_scan_mail=1 qwk_delete_mail=0 qwk_dontsetnscan=0 qwk_remove_color=0 "
            "qwk_convert_color=0 qwk_archive=0 qwk_leave_bulletin=1 qwk_dontscanfiles=1 "
            "qwk_keep_routing=1 qwk_protocol=0 use_internal_tag=1 use_menusys=0 use_three=0 "
            "use_four=0 use_five=0 use_six=0 use_seven=0 use_eight=1 ");
}

TEST(Records, ShortImagesArePaddedWithZeroes) {
  // Bytes 0 to 586 are supplied: exempt at 586 is the last one, and colors at 587 is the first
  // left zero.
  std::vector<std::uint8_t> user_image(587, 0x41);
  const Record user(kUserrec, user_image);
  EXPECT_EQ(user.unsigned_value(field(kUserrec, "exempt")), 0x41u);
  EXPECT_EQ(user.unsigned_value(field(kUserrec, "colors")), 0u);
  EXPECT_EQ(user.float_value(field(kUserrec, "gold")), 0.0f);
  // A text field that the image covers without a NUL gives the whole field.
  EXPECT_EQ(user.text(field(kUserrec, "name")), std::string(31, 'A'));

  // The image ends inside sl[0], which starts at 996: its first two numbers use bytes 996 to 999,
  // and messages_read at 1000 is already padding.
  std::vector<std::uint8_t> cfg_image(1000, 0x01);
  const Record cfg(kConfigrec, cfg_image);
  EXPECT_EQ(cfg.unsigned_value(field(kConfigrec, "executetime")), 0x0101u);
  const Record sl0 = cfg.element(field(kConfigrec, "sl"), 0);
  EXPECT_EQ(sl0.unsigned_value(field(kSlrec, "time_per_day")), 0x0101u);
  EXPECT_EQ(sl0.unsigned_value(field(kSlrec, "time_per_logon")), 0x0101u);
  EXPECT_EQ(sl0.unsigned_value(field(kSlrec, "messages_read")), 0u);
  // Element 3 starts at 4811 + 300, far beyond the supplied bytes but inside the record, so it
  // reads as zeros.
  EXPECT_EQ(cfg.element(field(kConfigrec, "arcs"), 3).text(field(kArcrec, "arcl")), "");
  EXPECT_EQ(cfg.signed_value(field(kConfigrec, "userreclen")), 0);

  // Bytes beyond the record are ignored.
  std::vector<std::uint8_t> long_image(200, 0x31);
  EXPECT_EQ(Record(kStatusrec, long_image).bytes().size(), 151u);
}

}  // namespace
}  // namespace tolvek
