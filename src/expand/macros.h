// The macro list: all 101 macros in the order in which every line is searched for them, and
// where each one's value comes from. The expansion loop is a walk over this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "expand/value_kinds.h"
#include "host/host_data.h"
#include "host/records.h"

namespace tolvek {

class Clock;
class DiskSpace;

// Where a macro's value comes from.
enum class Source : std::uint8_t {
  time,         // the time of day, from the clock
  date,         // the calendar date, from the clock
  field,        // a field of one of the host's records, shown as `show` says
  usernum,      // the user number of the hand-off file, signed
  name_number,  // the proper-cased name, " #" and the user number
  propname,     // the proper-cased name
  ratio,        // the caller's upload/download ratio
  curspeed,     // the connect speed of the hand-off file
  newuserpw,    // the new-user password, wherever the board's CONFIG.DAT keeps it
  tempdir,      // CONFIG.DAT's temporary directory, or on a WWIV 5 board the node's
  age,          // the age byte, or on a WWIV 5 board that leaves it 0, the age from the birthday
  disk,         // the free space of a drive, from the disks
};

// What each source's values are: a row for each Source, in its order (checked at compile time).
// A field's and a drive's rows leave to the macro what its field, show or unit decide.
struct SourceTraits {
  Source source;
  bool fixed;     // cannot change during a run: neither the clock nor a disk is read
  bool clock;     // the time of day or the date: takes a date/time pattern in /F
  bool number;    // a number (numbers align right by default, and take '0')
  bool fraction;  // a number with decimals: a format's precision is then its decimals
  bool caller;    // the call or the caller's record gives it, not the board
  // For the macro reference: where the value comes from, how it is shown, and the most
  // characters it has (with a note after the number).
  std::string_view from, shown;
  std::size_t widest;
  std::string_view widest_note = {};
};

inline constexpr std::size_t kSourceCount = static_cast<std::size_t>(Source::disk) + 1;

// clang-format off
inline constexpr std::array<SourceTraits, kSourceCount> kSources = {{
  //                   fixed  clock  number fraction caller
  {Source::time,        false, true,  false, false,  false, "the clock", "HH:MM:SS", 8},
  {Source::date,        false, true,  false, false,  false, "the calendar", "MM/DD/YY", 8},
  {Source::field,       true,  false, false, false,  false, {}, {}, 0},
  {Source::usernum,     true,  false, true,  false,  true,  "hand-off file, line 1",
   "signed decimal", 6},
  {Source::name_number, true,  false, false, false,  true,  "USER.LST name", "text",
   field(kUserrec, "name").size - 1u + 2 + 6},
  {Source::propname,    true,  false, false, false,  true,  "USER.LST name", "text",
   field(kUserrec, "name").size - 1u},
  {Source::ratio,       true,  false, true,  true,   true,  "USER.LST uk, dk", "%-5.3f", 6},
  {Source::curspeed,    true,  false, false, false,  true,  "hand-off file, line 20", "text", 79},
  {Source::newuserpw,   true,  false, false, false,  false, "CONFIG.DAT newuserpw", "text",
   field(kConfigrec, "dial_prefix").size - 1u},
  {Source::tempdir,     true,  false, false, false,  false,
   "CONFIG.DAT tempdir; WWIV 5: config.json tempdir_format", "text",
   field(kConfigrec, "tempdir").size - 1u, " (WWIV 5: the path)"},
  {Source::age,         true,  false, true,  false,  true,
   "USER.LST age; WWIV 5: month, day, year", "decimal, 8-bit", 3},
  {Source::disk,        false, false, true,  false,  false, {}, {}, 0},
}};
// clang-format on
static_assert([] {
  for (std::size_t i = 0; i < kSourceCount; ++i) {
    if (static_cast<std::size_t>(kSources[i].source) != i) return false;
  }
  return true;
}());

constexpr const SourceTraits& traits(Source s) {
  return kSources[static_cast<std::size_t>(s)];
}

// The record a field macro reads.
enum class HostRecord : std::uint8_t { user, config, status };

struct Macro {
  std::string_view name;  // as templates write it, percent signs included
  Source source;
  HostRecord record = HostRecord::user;  // field: the record it is in
  const Field* field = nullptr;          // field: which one
  Show show = Show::plain;               // field: how it is shown
  std::uint8_t drive = 0;                // disk: 1 for C: to 4 for F:
  Unit unit = Unit::bytes;               // disk: the unit
  std::string_view about = {};           // what it shows, for the macro reference
  // Text a caller typed (at sign-up): inserted as it stands, never searched for later macros.
  bool typed = false;

  // Values that cannot change during a run; the others read the clock or a disk when found.
  constexpr bool fixed() const { return traits(source).fixed; }
  // The name between the percent signs.
  constexpr std::string_view keyword() const { return name.substr(1, name.size() - 2); }
};

// The rows of the table. They run at compile time only: a misspelt field name fails the build.
namespace macro_rows {
consteval Macro special(std::string_view name, Source s, std::string_view about) {
  Macro m{name, s};
  m.about = about;
  return m;
}
consteval Macro from(HostRecord r, const Layout& layout, std::string_view name, std::string_view f,
                     std::string_view about, Show show) {
  std::size_t i = 0;
  while (i < layout.fields.size() && layout.fields[i].name != f) ++i;
  if (i == layout.fields.size()) throw "unknown field";
  Macro m{name, Source::field, r, &layout.fields[i], show};
  m.about = about;
  return m;
}
consteval Macro user(std::string_view name, std::string_view f, std::string_view about,
                     Show show = Show::plain) {
  return from(HostRecord::user, kUserrec, name, f, about, show);
}
consteval Macro config(std::string_view name, std::string_view f, std::string_view about,
                       Show show = Show::plain) {
  return from(HostRecord::config, kConfigrec, name, f, about, show);
}
consteval Macro status(std::string_view name, std::string_view f, std::string_view about,
                       Show show = Show::plain) {
  return from(HostRecord::status, kStatusrec, name, f, about, show);
}
consteval Macro typed(Macro m) {
  m.typed = true;
  return m;
}
consteval Macro disk(std::string_view name, std::uint8_t drive, Unit unit, std::string_view about) {
  Macro m{name, Source::disk};
  m.drive = drive;
  m.unit = unit;
  m.about = about;
  return m;
}
}  // namespace macro_rows

inline constexpr std::size_t kMacroCount = 101;

// clang-format off
inline constexpr std::array<Macro, kMacroCount> kMacros = []() consteval {
  using namespace macro_rows;
  using S = Source;
  return std::array<Macro, kMacroCount>{{
    special("%TIME%", S::time, "time of day, HH:MM:SS"),
    special("%DATE%", S::date, "date, MM/DD/YY"),
    typed(user("%NAME%", "name", "user name as stored")),
    typed(special("%NAME#%", S::name_number, "proper-cased name, \" #\" and the user number")),
    typed(special("%PNAME%", S::propname, "proper-cased name")),
    typed(special("%PNAME#%", S::name_number, "proper-cased name, \" #\" and the user number")),
    typed(user("%REALNAME%", "realname", "the caller's real name")),
    special("%USERNUM%", S::usernum, "user number, signed"),
    user("%LASTON%", "laston", "date of the last call"),
    user("%FIRSTON%", "firston", "date of the first call"),
    typed(user("%CALLSIGN%", "callsign", "amateur radio call sign")),
    typed(user("%VOICEPHONE%", "phone", "voice phone number")),
    typed(user("%DATAPHONE%", "dataphone", "data phone number")),
    typed(user("%STREET%", "street", "street address")),
    typed(user("%CITY%", "city", "city")),
    typed(user("%STATE%", "state", "state")),
    typed(user("%COUNTRY%", "country", "country")),
    typed(user("%ZIP%", "zipcode", "postal code")),
    user("%NOTE%", "note", "the sysop's note on the caller"),
    user("%SL%", "sl", "security level"),
    user("%DSL%", "dsl", "download security level"),
    user("%UL%", "uploaded", "number of uploads"),
    user("%DL%", "downloaded", "number of downloads"),
    user("%ULK%", "uk", "kilobytes uploaded"),
    user("%DLK%", "dk", "kilobytes downloaded"),
    user("%FP%", "filepoints", "file points"),
    user("%GOLD%", "gold", "gold, truncated to a whole number", Show::gold),
    special("%RATIO%", S::ratio, "upload/download ratio, \"%-5.3f\" (99.999 with nothing downloaded)"),
    special("%CURSPEED%", S::curspeed, "connect speed from the hand-off file"),
    config("%SYSTEMNAME%", "systemname", "name of the board"),
    config("%SYSOPNAME%", "sysopname", "name of the system operator"),
    config("%SYSTEMPHONE%", "systemphone", "phone number of the board"),
    config("%SYSTEMWWIV#%", "system_wwiv_number", "the board's WWIV network number"),
    config("%REQ_RATIO%", "req_ratio", "required upload/download ratio, \"%-5.3f\"", Show::ratio),
    config("%PC_RATIO%", "post_call_ratio", "required post/call ratio, \"%-5.3f\"", Show::ratio),
    special("%NUP%", S::newuserpw, "new-user password"),
    config("%MSGSDIR%", "msgsdir", "messages directory"),
    config("%GFILESDIR%", "gfilesdir", "g-files directory"),
    config("%DATADIR%", "datadir", "data directory"),
    config("%DLOADSDIR%", "dloadsdir", "downloads directory"),
    special("%TEMPDIR%", S::tempdir, "temporary directory (on WWIV 5, the node's)"),
    special("%AGE%", S::age, "age (on WWIV 5, from the birthday)"),
    user("%DEFPROT%", "defprot", "default transfer protocol number"),
    user("%SCREENCHARS%", "screenchars", "screen width in characters"),
    user("%SCREENLINES%", "screenlines", "screen height in lines"),
    user("%NUM_EXTENDED%", "num_extended", "number of extended description lines"),
    user("%EXEMPT%", "exempt", "exemption flags"),
    user("%ILLEGAL%", "illegal", "illegal logon attempts"),
    user("%WAITING%", "waiting", "mail waiting"),
    user("%ONTODAY%", "ontoday", "the caller's calls today"),
    user("%B_MON%", "month", "birth month"),
    user("%B_DAY%", "day", "birth day"),
    user("%B_YR%", "year", "birth year as stored (no century)"),
    user("%LANG%", "language", "language number"),
    user("%MSGPOST%", "msgpost", "messages posted"),
    user("%EMAILSENT%", "emailsent", "e-mails sent"),
    user("%FBSENT%", "feedbacksent", "feedback sent"),
    user("%FBTODAY%", "fsenttoday1", "feedback the caller sent today"),
    user("%POSTTODAY%", "posttoday", "the caller's posts today"),
    user("%ETODAY%", "etoday", "e-mails the caller sent today"),
    user("%LOGONS%", "logons", "number of logons"),
    user("%CHAINSRUN%", "chainsrun", "chains run"),
    user("%BANKTIME%", "banktime", "banked time"),
    user("%WWIVREG#%", "wwiv_regnum", "WWIV registration number"),
    status("%DATE1%", "date1", "date text 1 of the status record"),
    status("%DATE2%", "date2", "date text 2 of the status record"),
    status("%DATE3%", "date3", "date text 3 of the status record"),
    status("%LOG1%", "log1", "log file name 1"),
    status("%LOG2%", "log2", "log file name 2"),
    status("%GFILEDATE%", "gfiledate", "date of the g-files"),
    status("%LOCALPOSTS%", "localposts", "local posts"),
    status("%NUMUSERS%", "users", "number of users"),
    status("%CALLSTODAY%", "callstoday", "calls to the board today"),
    status("%MSGPOSTTODAY%", "msgposttoday", "messages posted on the board today"),
    status("%EMAILTODAY%", "emailtoday", "e-mails sent on the board today"),
    status("%FBACKTODAY%", "fbacktoday", "feedback to the sysop on the board today"),
    status("%UPTODAY%", "uptoday", "uploads to the board today"),
    status("%ACTIVETODAY%", "activetoday", "minutes active today"),
    status("%QSCANPTR%", "qscanptr", "message scan pointer"),
    status("%AMSGANON%", "amsganon", "anonymous auto-message, Y or N", Show::flag),
    status("%AMSGUSER%", "amsguser", "user number of the auto-message"),
    status("%CALLERNUM%", "callernum1", "caller number"),
    status("%WWIV_VERSION%", "wwiv_version", "WWIV version of the host"),
    status("%NET_VERSION%", "net_version", "network software version"),
    status("%NET_BIAS%", "net_bias", "network bias, \"%.3f\"", Show::bias),
    disk("%C_FREE_B%", 1, Unit::bytes, "free bytes on C:"),
    disk("%C_FREE_K%", 1, Unit::kilobytes, "free kilobytes on C:"),
    disk("%C_FREE_MBD%", 1, Unit::megabytes_2dp, "free megabytes on C:, two decimals"),
    disk("%C_FREE_MB%", 1, Unit::megabytes, "free megabytes on C:"),
    disk("%D_FREE_B%", 2, Unit::bytes, "free bytes on D:"),
    disk("%D_FREE_K%", 2, Unit::kilobytes, "free kilobytes on D:"),
    disk("%D_FREE_MBD%", 2, Unit::megabytes_2dp, "free megabytes on D:, two decimals"),
    disk("%D_FREE_MB%", 2, Unit::megabytes, "free megabytes on D:"),
    disk("%E_FREE_B%", 3, Unit::bytes, "free bytes on E:"),
    disk("%E_FREE_K%", 3, Unit::kilobytes, "free kilobytes on E:"),
    disk("%E_FREE_MBD%", 3, Unit::megabytes_2dp, "free megabytes on E:, two decimals"),
    disk("%E_FREE_MB%", 3, Unit::megabytes, "free megabytes on E:"),
    disk("%F_FREE_B%", 4, Unit::bytes, "free bytes on F:"),
    disk("%F_FREE_K%", 4, Unit::kilobytes, "free kilobytes on F:"),
    disk("%F_FREE_MBD%", 4, Unit::megabytes_2dp, "free megabytes on F:, two decimals"),
    disk("%F_FREE_MB%", 4, Unit::megabytes, "free megabytes on F:"),
  }};
}();
// clang-format on

// The macro of a name, at compile time: a name the table lacks fails the build.
consteval const Macro& macro_named(std::string_view name) {
  for (const Macro& m : kMacros)
    if (m.name == name) return m;
  throw "unknown macro";
}

// The longest keyword of the list.
inline constexpr std::size_t kLongestKeyword = [] {
  std::size_t longest = 0;
  for (const Macro& m : kMacros)
    longest = m.keyword().size() > longest ? m.keyword().size() : longest;
  return longest;
}();

// The bytes keywords are made of, in either case: letters, digits, '#' and '_'. Each maps to
// the byte as keywords write it (letters in capitals), every other byte to 0.
inline constexpr std::array<char, 256> kKeywordFold = [] {
  std::array<char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const char f = fold(static_cast<char>(c));
    if ((f >= 'A' && f <= 'Z') || (f >= '0' && f <= '9') || f == '#' || f == '_')
      t[static_cast<std::size_t>(c)] = f;
  }
  return t;
}();

constexpr bool keyword_byte(char c) {
  return kKeywordFold[static_cast<unsigned char>(c)] != 0;
}

// The free-space macros end the list in four groups of four, one per drive, C: to F:. Before a
// group is searched, the line must hold its pre-check text exactly, capitals and all.
inline constexpr std::size_t kFirstDiskMacro = 85;
inline constexpr std::size_t kDriveGroupSize = 4;
inline constexpr std::array<std::string_view, 4> kDrivePrechecks = {"C_FREE_", "D_FREE_", "E_FREE_",
                                                                    "F_FREE_"};

// The drive group of a free-space macro, and the list position where a group begins.
constexpr std::size_t drive_group(std::size_t macro) {
  return (macro - kFirstDiskMacro) / kDriveGroupSize;
}
constexpr std::size_t drive_group_start(std::size_t group) {
  return kFirstDiskMacro + group * kDriveGroupSize;
}

// Where a macro's value comes from at run time.
struct ValueContext {
  const HostData& host;
  Clock& clock;
  DiskSpace& disks;
};

// The value text of a macro, read afresh from the clock or the disks where it depends on them.
std::string macro_value(const Macro& m, const ValueContext& ctx);

// Whether the macro's value is a number (numbers align right by default, and take '0'): as its
// source says, or a field as its field and show say.
constexpr bool shows_number(const Macro& m) {
  if (m.source != Source::field) return traits(m.source).number;
  if (m.show != Show::plain) return m.show != Show::flag;
  return m.field->type != FieldType::text;
}

// Whether the macro's value is a number with a fraction: the ratios, gold, the network bias
// and the free megabytes with two decimals. A format's precision is then its decimals.
constexpr bool shows_fraction(const Macro& m) {
  if (m.source == Source::field)
    return m.show == Show::gold || m.show == Show::ratio || m.show == Show::bias;
  if (m.source == Source::disk) return m.unit == Unit::megabytes_2dp;
  return traits(m.source).fraction;
}

// Whether the call or the caller's record gives the macro's value (a user field, the name, the
// connect speed ...), not the board.
constexpr bool given_by_caller(const Macro& m) {
  if (m.source == Source::field) return m.record == HostRecord::user;
  return traits(m.source).caller;
}

// Whether a format may give the macro a precision: not when its value is a whole number.
constexpr bool takes_precision(const Macro& m) {
  return !shows_number(m) || shows_fraction(m);
}

// The number a macro that shows a fraction stands for (gold before it is truncated).
double macro_number(const Macro& m, const ValueContext& ctx);

// The record of the host data that a field macro reads.
const Record& record_of(const HostData& host, HostRecord r);

}  // namespace tolvek
