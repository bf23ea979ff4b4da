// The host's records: userrec (USER.LST), configrec (CONFIG.DAT), statusrec (STATUS.DAT), with
// the sub-records slrec, valrec and arcrec inside configrec.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "host/layout.h"

namespace tolvek {

// clang-format off
namespace layouts {
using enum FieldType;

// Each row gives name, offset and size in bytes, and type, then an element count for arrays. The
// size is that of the whole array: macros is 243 bytes for 3 texts of 81, and text() on it stops
// at the first NUL of all 243. Offsets are packed, with no alignment padding, so qwk_max_msgs is a
// 16-bit number at the odd offset 1015. A row starts where the one before it ends; resizing one
// would shift all that follow and no longer match the host's files.
inline constexpr Field kUserFields[] = {
    {"name", 0, 31, text},           {"realname", 31, 21, text},
    {"callsign", 52, 7, text},       {"phone", 59, 13, text},
    {"dataphone", 72, 13, text},     {"street", 85, 31, text},
    {"city", 116, 31, text},         {"state", 147, 3, text},
    {"country", 150, 4, text},       {"zipcode", 154, 11, text},
    {"pw", 165, 9, text},            {"laston", 174, 9, text},
    {"firston", 183, 9, text},       {"note", 192, 61, text},
    {"macros", 253, 243, text, 3},   {"sex", 496, 1, u8},
    {"res_char", 497, 78, bytes},    {"age", 575, 1, u8},
    {"inact", 576, 1, u8},           {"comp_type", 577, 1, u8},
    {"defprot", 578, 1, u8},         {"defed", 579, 1, u8},
    {"screenchars", 580, 1, u8},     {"screenlines", 581, 1, u8},
    {"num_extended", 582, 1, u8},    {"optional_val", 583, 1, u8},
    {"sl", 584, 1, u8},              {"dsl", 585, 1, u8},
    {"exempt", 586, 1, u8},          {"colors", 587, 10, u8, 10},
    {"bwcolors", 597, 10, u8, 10},   {"votes", 607, 20, u8, 20},
    {"illegal", 627, 1, u8},         {"waiting", 628, 1, u8},
    {"ontoday", 629, 1, u8},         {"month", 630, 1, u8},
    {"day", 631, 1, u8},             {"year", 632, 1, u8},
    {"language", 633, 1, u8},        {"res_byte", 634, 50, bytes},
    {"homeuser", 684, 2, u16},       {"homesys", 686, 2, u16},
    {"forwardusr", 688, 2, u16},     {"forwardsys", 690, 2, u16},
    {"net_num", 692, 2, u16},        {"msgpost", 694, 2, u16},
    {"emailsent", 696, 2, u16},      {"feedbacksent", 698, 2, u16},
    {"fsenttoday1", 700, 2, u16},    {"posttoday", 702, 2, u16},
    {"etoday", 704, 2, u16},         {"ar", 706, 2, u16},
    {"dar", 708, 2, u16},            {"restrict", 710, 2, u16},
    {"ass_pts", 712, 2, u16},        {"uploaded", 714, 2, u16},
    {"downloaded", 716, 2, u16},     {"lastrate", 718, 2, u16},
    {"logons", 720, 2, u16},         {"emailnet", 722, 2, u16},
    {"postnet", 724, 2, u16},        {"deletedposts", 726, 2, u16},
    {"chainsrun", 728, 2, u16},      {"gfilesread", 730, 2, u16},
    {"banktime", 732, 2, u16},       {"homenet", 734, 2, u16},
    {"res_short", 736, 48, bytes},   {"msgread", 784, 4, u32},
    {"uk", 788, 4, u32},             {"dk", 792, 4, u32},
    {"daten", 796, 4, u32},          {"sysstatus", 800, 4, u32},
    {"wwiv_regnum", 804, 4, u32},    {"filepoints", 808, 4, u32},
    {"registered", 812, 4, u32},     {"expires", 816, 4, u32},
    {"res_long", 820, 48, bytes},    {"timeontoday", 868, 4, f32},
    {"extratime", 872, 4, f32},      {"timeon", 876, 4, f32},
    {"pos_account", 880, 4, f32},    {"neg_account", 884, 4, f32},
    {"gold", 888, 4, f32},           {"res_float", 892, 32, bytes},
    {"res_gp", 924, 91, bytes},      {"qwk_max_msgs", 1015, 2, u16},
    {"qwk_max_msgs_per_sub", 1017, 2, u16},
    {"qwk_flags", 1019, 2, bits16},  {"list_config", 1021, 2, i16},
    {"option_flags", 1023, 1, bits8},
};

// Names for bits inside bytes that kUserFields also covers: the qwk_ rows lie in qwk_flags at
// 1019, the use_ rows in option_flags at 1023. A row gives the unit's byte offset, the lowest bit
// and the width, with bits 8 to 15 in the following byte. Writing qwk_flags as a number therefore
// replaces all the qwk_ bits at once, while set_bits changes one row's bits. Bit 11 of qwk_flags
// has no row, and set_bits leaves it as it was.
inline constexpr BitField kUserBits[] = {
    {"qwk_dont_scan_mail", 1019, 0, 1}, {"qwk_delete_mail", 1019, 1, 1},
    {"qwk_dontsetnscan", 1019, 2, 1},   {"qwk_remove_color", 1019, 3, 1},
    {"qwk_convert_color", 1019, 4, 1},  {"qwk_archive", 1019, 5, 3},
    {"qwk_leave_bulletin", 1019, 8, 1}, {"qwk_dontscanfiles", 1019, 9, 1},
    {"qwk_keep_routing", 1019, 10, 1},  {"qwk_protocol", 1019, 12, 4},
    {"use_internal_tag", 1023, 0, 1},   {"use_menusys", 1023, 1, 1},
    {"use_three", 1023, 2, 1},          {"use_four", 1023, 3, 1},
    {"use_five", 1023, 4, 1},           {"use_six", 1023, 5, 1},
    {"use_seven", 1023, 6, 1},          {"use_eight", 1023, 7, 1},
};

// Offsets here count from the start of the element, not of the configrec. The 4-byte ability
// follows directly at 10, which makes the element 14 bytes; padding it to 16 would misplace every
// element after the first.
inline constexpr Field kSlFields[] = {
    {"time_per_day", 0, 2, u16}, {"time_per_logon", 2, 2, u16}, {"messages_read", 4, 2, u16},
    {"emails", 6, 2, u16},       {"posts", 8, 2, u16},          {"ability", 10, 4, u32},
};
inline constexpr Field kValFields[] = {
    {"sl", 0, 1, u8},   {"dsl", 1, 1, u8},       {"ar", 2, 2, u16},
    {"dar", 4, 2, u16}, {"restrict", 6, 2, u16},
};
// Four texts of 4 + 32 + 32 + 32 bytes give the 100-byte stride of the arcs array.
inline constexpr Field kArcFields[] = {
    {"extension", 0, 4, text}, {"arca", 4, 32, text}, {"arce", 36, 32, text}, {"arcl", 68, 32, text},
};
}  // namespace layouts

// The three element layouts come before kConfigFields because its record rows take their
// addresses; that is why the layouts namespace is closed here and opened again below.
inline constexpr Layout kSlrec{"slrec", 14, layouts::kSlFields};
inline constexpr Layout kValrec{"valrec", 8, layouts::kValFields};
inline constexpr Layout kArcrec{"arcrec", 100, layouts::kArcFields};

namespace layouts {
// Record rows also name the element layout, and their size must be count times element size: sl is
// 256 * 14 = 3584, autoval 10 * 8 = 80, arcs 4 * 100 = 400. The loader depends on two rows above
// all: datadir leads to STATUS.DAT and USER.LST, and userreclen is the distance between user
// records in that list. In a CONFIG.DAT with the 5.x header, the first 16 bytes hold that header
// where newuserpw stands here, and the new user password is read at 5374, the place of
// dial_prefix.
inline constexpr Field kConfigFields[] = {
    {"newuserpw", 0, 21, text},        {"systempw", 21, 21, text},
    {"msgsdir", 42, 81, text},         {"gfilesdir", 123, 81, text},
    {"datadir", 204, 81, text},        {"dloadsdir", 285, 81, text},
    {"ramdrive", 366, 1, chr},         {"tempdir", 367, 81, text},
    {"xmark", 448, 1, chr},            {"unnamed", 449, 83, text},
    {"bbs_init_modem", 532, 51, text}, {"answer", 583, 21, text},
    {"connect_300", 604, 21, text},    {"connect_1200", 625, 21, text},
    {"connect_2400", 646, 21, text},   {"connect_9600", 667, 21, text},
    {"connect_19200", 688, 21, text},  {"no_carrier", 709, 21, text},
    {"ring", 730, 21, text},           {"terminal", 751, 21, text},
    {"systemname", 772, 51, text},     {"systemphone", 823, 13, text},
    {"sysopname", 836, 51, text},      {"executestr", 887, 51, text},
    {"newusersl", 938, 1, u8},         {"newuserdsl", 939, 1, u8},
    {"maxwaiting", 940, 1, u8},        {"comport", 941, 5, u8, 5},
    {"com_ISR", 946, 5, u8, 5},        {"primaryport", 951, 1, u8},
    {"newuploads", 952, 1, u8},        {"closedsystem", 953, 1, u8},
    {"systemnumber", 954, 2, u16},     {"baudrate", 956, 10, u16, 5},
    {"com_base", 966, 10, u16, 5},     {"maxusers", 976, 2, u16},
    {"newuser_restrict", 978, 2, u16}, {"sysconfig", 980, 2, u16},
    {"sysoplowtime", 982, 2, u16},     {"sysophightime", 984, 2, u16},
    {"executetime", 986, 2, u16},      {"req_ratio", 988, 4, f32},
    {"newusergold", 992, 4, f32},      {"sl", 996, 3584, record, 256, &kSlrec},
    {"autoval", 4580, 80, record, 10, &kValrec},
    {"hangupphone", 4660, 21, text},   {"pickupphone", 4681, 21, text},
    {"netlowtime", 4702, 2, u16},      {"nethightime", 4704, 2, u16},
    {"connect_300_a", 4706, 21, text}, {"connect_1200_a", 4727, 21, text},
    {"connect_2400_a", 4748, 21, text}, {"connect_9600_a", 4769, 21, text},
    {"connect_19200_a", 4790, 21, text},
    {"arcs", 4811, 400, record, 4, &kArcrec},
    {"beginday_c", 5211, 51, text},    {"logon_c", 5262, 51, text},
    {"userreclen", 5313, 2, i16},      {"waitingoffset", 5315, 2, i16},
    {"inactoffset", 5317, 2, i16},     {"newuser_c", 5319, 51, text},
    {"system_wwiv_number", 5370, 4, u32},
    {"dial_prefix", 5374, 21, text},   {"post_call_ratio", 5395, 4, f32},
    {"upload_c", 5399, 51, text},      {"dszbatchdl", 5450, 81, text},
    {"modem_type", 5531, 9, text},     {"batchdir", 5540, 81, text},
    {"sysstatusoffset", 5621, 2, i16}, {"network_type", 5623, 1, chr},
    {"fuoffset", 5624, 2, i16},        {"fsoffset", 5626, 2, i16},
    {"fnoffset", 5628, 2, i16},        {"max_subs", 5630, 2, u16},
    {"max_dirs", 5632, 2, u16},        {"qscn_len", 5634, 2, u16},
    {"email_storage_type", 5636, 1, u8}, {"sysconfig1", 5637, 4, u32},
    {"res", 5641, 19, bytes},
};

// Packed like the others: the single byte amsganon at 91 puts callernum1, a 32-bit number, at 94.
// callernum at 73 is a separate 16-bit field.
inline constexpr Field kStatusFields[] = {
    {"date1", 0, 9, text},           {"date2", 9, 9, text},
    {"date3", 18, 9, text},          {"log1", 27, 13, text},
    {"log2", 40, 13, text},          {"gfiledate", 53, 9, text},
    {"filechange", 62, 7, text},     {"localposts", 69, 2, u16},
    {"users", 71, 2, u16},           {"callernum", 73, 2, u16},
    {"callstoday", 75, 2, u16},      {"msgposttoday", 77, 2, u16},
    {"emailtoday", 79, 2, u16},      {"fbacktoday", 81, 2, u16},
    {"uptoday", 83, 2, u16},         {"activetoday", 85, 2, u16},
    {"qscanptr", 87, 4, u32},        {"amsganon", 91, 1, chr},
    {"amsguser", 92, 2, u16},        {"callernum1", 94, 4, u32},
    {"net_edit_stuff", 98, 2, u16},  {"wwiv_version", 100, 2, u16},
    {"net_version", 102, 2, u16},    {"net_bias", 104, 4, f32},
    {"last_connect", 108, 4, i32},   {"last_bbslist", 112, 4, i32},
    {"net_req_free", 116, 4, f32},   {"res", 120, 31, bytes},
};
}  // namespace layouts

// clang-format on

inline constexpr Layout kUserrec{"userrec", 1024, layouts::kUserFields};
// The size is also the most that the loader reads of CONFIG.DAT. A 5.x file of 6228 bytes thus
// loses its last 568 here, and its header has to be compared with the size of the file, not of
// this image.
inline constexpr Layout kConfigrec{"configrec", 5660, layouts::kConfigFields};
inline constexpr Layout kStatusrec{"statusrec", 151, layouts::kStatusFields};
// A view of the table for loops over the bits; the table has static storage, so copies of the span
// stay valid.
inline constexpr std::span<const BitField> kUserBits{layouts::kUserBits};

// Checked at compile time, so a layout that tiles_exactly rejects stops the build instead of
// misreading host files.
static_assert(tiles_exactly(kSlrec) && tiles_exactly(kValrec) && tiles_exactly(kArcrec));
static_assert(tiles_exactly(kUserrec) && tiles_exactly(kConfigrec) && tiles_exactly(kStatusrec));

// A host record held as its byte image. Decoding a shorter image leaves the bytes it does not
// supply zero; bytes beyond the record's size are ignored. A field that does not lie inside the
// image (one of another layout) reads as empty or zero and is never written.
class Record {
 public:
  // Allocates the full record at once, and no method changes the length afterwards; holds() relies
  // on that. The layout is kept by address and must outlive the record, as the constants above do.
  explicit Record(const Layout& layout) : layout_(&layout), bytes_(layout.size, 0) {}
  Record(const Layout& layout, std::span<const std::uint8_t> image) : Record(layout) {
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!image.empty())
      std::memcpy(bytes_.data(), image.data(),
                  image.size() < bytes_.size() ? image.size() : bytes_.size());
  }

  const Layout& layout() const { return *layout_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  // Writes through this span go straight into the image without the field checks of the setters.
  // It can change bytes but not their number.
  std::span<std::uint8_t> bytes() { return bytes_; }

  // The characters of a text field before its first NUL; all of the field when it holds none.
  std::string_view text(const Field& f) const;
  // u8, chr, u16, u32, bits8, bits16; of an array field, element i.
  std::uint32_t unsigned_value(const Field& f, std::size_t i = 0) const;
  // Takes no index, so an array field gives its element 0. Only two-byte fields are sign-extended:
  // a one-byte 0xFF gives 255.
  std::int32_t signed_value(const Field& f) const;  // i16, i32
  // Reinterprets the stored bits and does not convert: 00 00 80 3F gives 1.0, but a u32 field
  // holding 1 would give a tiny fraction, not 1.0.
  float float_value(const Field& f) const;
  unsigned bits(const BitField& b) const;
  // Element i of a record-array field, as a record of its own.
  Record element(const Field& f, std::size_t i) const;

  // Encoding, for fixtures and board descriptions.
  void set_text(const Field& f, std::string_view text);  // cut to the field, NUL-padded
  // The low bytes of value, little-endian; of an array field, into element i.
  void set_number(const Field& f, std::uint64_t value, std::size_t i = 0);
  // Stores the float's bit pattern, so float_value gives back exactly the same bits.
  void set_float(const Field& f, float value);
  void set_bits(const BitField& b, unsigned value);  // the low `width` bits of value

 private:
  // The end may equal the image's size: option_flags, 1023 + 1, just fits a userrec. The field
  // gold at 888 fails on a 151-byte statusrec.
  bool holds(std::size_t offset, std::size_t size) const;

  // A pointer and not a reference, so that records can be assigned, as the loader does when it
  // fills in HostData.
  const Layout* layout_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tolvek
