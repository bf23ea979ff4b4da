/*
 * Answers the host's one-character macros and |{...} expressions from the caller's record, the
 * clock and the board's screen data. A macro goes through macro(), which keeps what macro_now()
 * works out; an expression goes through expression(), whose evaluator calls back into attribute()
 * by way of ctx_. Many codes and attributes end in the same percent macros through macro_value(),
 * so both forms show the same text for them. The screen data is read when a value first needs it.
 * The const methods fill these stores as they go, so even a const object changes when asked.
 */
#include "render/host_language.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "expand/clock_macros.h"
#include "expand/user_macros.h"
#include "expand/value_text.h"

namespace tolvek {

namespace {
// The user record's terminal and option flags (sysstatus).
enum : std::uint32_t {
  // These bits are tested against the record's sysstatus. kAnsi and kColour are also read
  // together, for the ansistr attribute.
  kAnsi = 0x1,
  kColour = 0x2,
  kPause = 0x8,
  kExtraColour = 0x100,
  kClearScreen = 0x200,
  kShowControlCodes = 0x400,
  kConference = 0x1000,
  kNoMessages = 0x4000,
  kFullScreenReader = 0x8000,
  kAutoQuote = 0x20000,
  kTwentyFourHourClock = 0x40000,
};
// Tested against the screen data's ability, not against sysstatus like the flags above.
constexpr std::uint32_t kCosysopAbility = 0x20;

// Where a WWIV 5 record keeps what the older layout left reserved.
constexpr std::size_t kEmailOffset = 497, kEmailSize = 65;
// Byte offsets from the start of the record: the menu set needs a record of at least 671 + 9 = 680
// bytes.
constexpr std::size_t kMenuSetOffset = 671, kMenuSetSize = 9;
constexpr std::size_t kLastAddressOffset = 908;

// Text ends at the first zero byte, or fills the whole field when there is none. A record too
// short for the field gives an empty text: the e-mail field needs 497 + 65 = 562 bytes.
std::string record_text(const Record& r, std::size_t offset, std::size_t size) {
  const std::span<const std::uint8_t> b = r.bytes();
  if (offset + size > b.size()) return {};
  const char* p = reinterpret_cast<const char*>(b.data()) + offset;
  return std::string(p, std::find(p, p + size, '\0'));
}

std::uint32_t number(const Record& r, const Field& f) {
  return r.unsigned_value(f);
}

// The host's C++ std::to_string of a float: "%f" of it.
std::string float_text(float f) {
  // The largest float has 39 digits before the point; with the point, six decimals, a sign and the
  // closing zero that makes 48 characters, so 64 hold any value.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(f));
  return buf;
}

// MM/DD/YY of the birthday, as the host writes it.
std::string birthday(const Record& u) {
  char buf[16];
  // The remainders keep each part to two digits, so the text is eight characters whatever the
  // record holds. Month 3, day 7 and a year of 85 or 1985 both give "03/07/85".
  std::snprintf(buf, sizeof buf, "%02u/%02u/%02u", number(u, field(kUserrec, "month")) % 100,
                number(u, field(kUserrec, "day")) % 100, number(u, field(kUserrec, "year")) % 100);
  return buf;
}

// The sex as the host reads it: N and F as stored, anything else M.
char sex(const Record& u) {
  // Case counts: a stored 'f' or a zero byte becomes M as well.
  const auto c = static_cast<char>(number(u, field(kUserrec, "sex")));
  return c == 'N' || c == 'F' ? c : 'M';
}

// The last address a WWIV 5 record holds: an IPv4 address as the host keeps it, mapped into
// IPv6 (::ffff:a.b.c.d).
std::optional<std::string> last_address(const Record& u) {
  const std::span<const std::uint8_t> b = u.bytes();
  // All 16 bytes must be there, so a record under 908 + 16 = 924 bytes has no address.
  if (kLastAddressOffset + 16 > b.size()) return std::nullopt;
  const std::uint8_t* a = b.data() + kLastAddressOffset;
  // The mapped form is ten zero bytes, two of 0xFF, then the four of the IPv4 address. Anything
  // else, 16 zero bytes included, counts as no address.
  if (std::any_of(a, a + 10, [](std::uint8_t x) { return x != 0; }) || a[10] != 0xFF ||
      a[11] != 0xFF)
    return std::nullopt;
  char buf[20];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a[12], a[13], a[14], a[15]);
  return std::string(buf);
}
}  // namespace

// Sorts a code without working out its value. kValues must match the cases of macro_now(), which
// answers any other code with an empty text. Case matters: 'U' has a value, 'u' is the host's
// alone.
MacroCode macro_code(char code) {
  static constexpr std::string_view kValues = "~*-&AaBbCcDdEeFfGgIiKkLlMmNnOoPpRrSsTtUXYyZz#$/%";
  static constexpr std::string_view kHostOnly = "@:;JjuW!";
  if (code != '\0' && kValues.find(code) != std::string_view::npos) return MacroCode::value;
  if (code != '\0' && kHostOnly.find(code) != std::string_view::npos) return MacroCode::host_only;
  return MacroCode::unknown;
}

// For screen data already at hand: the lambda holds its own copy, so later changes to the caller's
// object don't show here.
HostLanguage::HostLanguage(const ValueContext& values, const ScreenData& screen, bool ansi,
                           std::function<std::size_t(std::size_t)> random)
    : HostLanguage(
          values, [screen] { return screen; }, ansi, std::move(random)) {}

HostLanguage::HostLanguage(const ValueContext& values, std::function<ScreenData()> read_screen,
                           bool ansi, std::function<std::size_t(std::size_t)> random)
    : values_(values), read_screen_(std::move(read_screen)) {
  ctx_.ansi = ansi;
  // The callback holds this object's address, so ctx_ must not be used once the object is gone or
  // from a copy at another address.
  ctx_.attribute = [this](std::string_view object, std::string_view name) {
    return attribute(object, name);
  };
  if (random) {
    ctx_.random = std::move(random);
  } else {
    // Seeded when first asked: most screens choose nothing.
    ctx_.random = [engine = std::shared_ptr<std::minstd_rand>()](std::size_t n) mutable {
      // The engine is made on the first draw and kept in the lambda, so later draws continue one
      // sequence. A choice among none gives 0 rather than dividing by zero; n = 3 gives 0, 1 or 2.
      if (!engine) engine = std::make_shared<std::minstd_rand>(std::random_device{}());
      return n == 0 ? 0 : static_cast<std::size_t>((*engine)()) % n;
    };
  }
}

const ScreenData& HostLanguage::screen() const {
  // The reference points into screen_, so it lasts no longer than this object.
  if (!screen_) screen_ = read_screen_();
  return *screen_;
}

int HostLanguage::screen_lines() const {
  // A stored 0 counts as not set and gives 25 lines.
  const unsigned lines = number(values_.host.thisuser, field(kUserrec, "screenlines"));
  return lines == 0 ? 25 : static_cast<int>(lines);
}

std::string_view HostLanguage::macro(char code) const {
  // Both clock codes share clock_text_, so a view returned for 't' no longer holds once '/' or 't'
  // is asked again. Use or copy it first.
  if (code == 't' || code == '/') return clock_text_ = macro_now(code);  // the clock's
  // Sized once for every possible char and not resized here again, so asking for another code
  // leaves earlier views in place.
  if (macros_.empty()) macros_.resize(256);
  // The cast keeps the index in 0 to 255 where char is signed: -23 becomes 233. The optional tells
  // a code not yet asked from one whose text is empty, so an empty result isn't worked out again.
  std::optional<std::string>& kept = macros_[static_cast<unsigned char>(code)];
  if (!kept) kept = macro_now(code);
  return *kept;
}

const Evaluated& HostLanguage::expression(std::string_view inner) const {
  // A random choice is made afresh each time; everything else an expression reads stays as it
  // is for the run.
  if (inner.find("random") != std::string_view::npos)
    return chosen_ = evaluate_expression(inner, ctx_);
  // The key is the exact text between the braces, so the same expression with other spacing is
  // kept separately.
  if (const auto it = expressions_.find(inner); it != expressions_.end()) return it->second;
  // Once kRemembered expressions are held, new ones are evaluated on each call and the earlier
  // ones still come from the store. The result goes to chosen_, which the next such call or random
  // choice overwrites, so the returned reference is good only until then.
  if (expressions_.size() >= kRemembered) return chosen_ = evaluate_expression(inner, ctx_);
  return expressions_.emplace(std::string(inner), evaluate_expression(inner, ctx_)).first->second;
}

// Works the value out afresh on each call; keeping it is macro()'s part.
std::string HostLanguage::macro_now(char code) const {
  const HostData& host = values_.host;
  const Record& u = host.thisuser;
  const auto as_macro = [this](const Macro& m) { return macro_value(m, values_); };
  const auto count = [&u](std::string_view f) {
    // find_field's result is used unchecked, so f must be a field that kUserrec has.
    return std::to_string(u.unsigned_value(*find_field(kUserrec, f)));
  };
  switch (code) {
    case '~':
      // Three counters in one figure: 12, 3 and 5 give "20".
      return std::to_string(number(u, field(kUserrec, "emailsent")) +
                            number(u, field(kUserrec, "feedbacksent")) +
                            number(u, field(kUserrec, "emailnet")));
    case '*':
      return as_macro(macro_named("%WWIVREG#%"));
    case '-':
      return count("ass_pts");
    case '&':
      // Colour plays no part here; the ansistr attribute tells it apart.
      return (number(u, field(kUserrec, "sysstatus")) & kAnsi) ? "ANSI" : "ASCII";
    case 'A':
      return as_macro(macro_named("%AGE%"));
    case 'a':
      return "English";  // the call's language: the only one a 5.9 board has
    case 'B':
      return birthday(u);
    case 'b':
      return as_macro(macro_named("%BANKTIME%"));
    case 'C':
      return as_macro(macro_named("%CITY%"));
    case 'c':
      return as_macro(macro_named("%COUNTRY%"));
    case 'D':
      return as_macro(macro_named("%DL%"));
    case 'd':
      return as_macro(macro_named("%DSL%"));
    case 'E':
      return as_macro(macro_named("%EMAILSENT%"));
    case 'e':
      return count("emailnet");
    case 'F':
      return as_macro(macro_named("%FBSENT%"));
    case 'f':
      return as_macro(macro_named("%FIRSTON%"));
    case 'G':
      return count("msgread");
    case 'g':
      // Six decimals, as float_text() writes them: 1.5 shows as "1.500000".
      return float_text(u.float_value(field(kUserrec, "gold")));
    case 'I':
      return as_macro(macro_named("%CALLSIGN%"));
    case 'i':
      return as_macro(macro_named("%ILLEGAL%"));
    case 'K':
      return as_macro(macro_named("%ULK%"));
    case 'k':
      return as_macro(macro_named("%DLK%"));
    case 'L':
      return as_macro(macro_named("%LASTON%"));
    case 'l':
      return as_macro(macro_named("%LOGONS%"));
    case 'M':
      return as_macro(macro_named("%WAITING%"));
    case 'm':
      return as_macro(macro_named("%MSGPOST%"));
    case 'N':
      return as_macro(macro_named("%NAME%"));
    case 'n':
      return as_macro(macro_named("%NOTE%"));
    case 'O':
      return as_macro(macro_named("%ONTODAY%"));
    case 'o': {
      // Minutes on the board: the record's total before this call and this call's so far.
      const double before = static_cast<double>(u.float_value(field(kUserrec, "timeon")));
      // A stored total that is negative, infinite or not a number counts as 0, and so does a
      // missing seconds_used.
      const double total = (std::isfinite(before) && before > 0 ? before : 0) +
                           static_cast<double>(host.seconds_used.value_or(0));
      // The cap comes before the cast because a double too large for long long has no defined
      // conversion. Part minutes are dropped: 3600 + 125 = 3725 seconds show as "62".
      return std::to_string(static_cast<long long>(std::min(total, 1e15) / 60));
    }
    case 'P':
      return as_macro(macro_named("%SYSTEMPHONE%"));
    case 'p':
      return as_macro(macro_named("%DATAPHONE%"));
    case 'R': {
      const std::string real = as_macro(macro_named("%REALNAME%"));
      // Only the macro falls back to the name; the real_name attribute stays empty.
      return real.empty() ? as_macro(macro_named("%NAME%")) : real;
    }
    case 'r':
      return count("lastrate");
    case 'S':
      return as_macro(macro_named("%SL%"));
    case 's':
      return as_macro(macro_named("%STREET%"));
    case 'T':
      return as_macro(macro_named("%STATE%"));
    case 't':
      return as_macro(macro_named("%TIME%"));
    case 'U':
      return as_macro(macro_named("%UL%"));
    case 'X':
      return std::string(1, sex(u));
    case 'Y':
      return as_macro(macro_named("%SYSTEMNAME%"));
    case 'y': {
      // The record counts the types from 0, the board's list from 1.
      const std::size_t type = number(u, field(kUserrec, "comp_type")) + std::size_t{1};
      // A stored 2 takes entry 3, so the list must hold at least four entries. A type past its end
      // shows nothing.
      return type < screen().computer_types.size() ? screen().computer_types[type] : std::string();
    }
    case 'Z':
      return as_macro(macro_named("%ZIP%"));
    case 'z': {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.3f", ratio(u));
      return buf;
    }
    case '#':
      return as_macro(macro_named("%USERNUM%"));
    case '$':
      return "0";  // file points: the host no longer keeps them
    case '/': {
      const CalendarDate d = values_.clock.today();
      char buf[16];
      // The remainders bound each part, so the text fits buf. Unlike the birthday, the year has
      // four digits.
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month % 100, d.day % 100, d.year % 10000);
      return buf;
    }
    case '%': {
      // Minutes left this call at the chain's start; without the hand-off file's line, all the
      // caller's time for the call, as a call that has used none of it has.
      std::int64_t left = 0;
      // The hand-off figure is taken as it stands; the limits below apply only to the worked-out
      // time.
      if (host.seconds_left) {
        left = *host.seconds_left;
      } else {
        const auto seconds = [&u](const char* f) {
          const double s = static_cast<double>(u.float_value(*find_field(kUserrec, f)));
          // The clamp keeps the cast defined and the sums below far from overflow; a value that
          // isn't finite counts as 0.
          return std::isfinite(s) ? static_cast<std::int64_t>(std::clamp(s, -1e9, 1e9)) : 0;
        };
        const std::int64_t extra = seconds("extratime");
        const std::int64_t call = std::int64_t{screen().time_per_logon} * 60 + extra;
        const std::int64_t day =
            std::int64_t{screen().time_per_day} * 60 - seconds("timeontoday") + extra;
        // The tighter limit wins. With 60 minutes a call, 90 a day, 3600 seconds used today and
        // 300 extra, call is 3900 and day 5400 - 3600 + 300 = 2100, so 35 minutes show. A day
        // already overspent comes out negative and becomes 0; the ceiling of 32767 seconds shows
        // as 546.
        left = std::clamp<std::int64_t>(std::min(call, day), 0, 32767);
      }
      return std::to_string(left / 60);
    }
    default:
      return {};  // what only the host knows, and no code
  }
}

// The evaluator's source of values. Names match exactly, and the state matters as much as the
// value: host_only marks a name that exists but can't be answered here, while a default Attribute,
// the plain {}, means unknown.
Attribute HostLanguage::attribute(std::string_view object, std::string_view name) const {
  const auto known = [](LanguageValue v) {
    return Attribute{Attribute::State::known, std::move(v)};
  };
  const auto text = [&known](std::string s) { return known(LanguageValue::of(std::move(s))); };
  const auto num = [&known](std::int64_t n) { return known(LanguageValue::of(n)); };
  const auto yes = [&known](bool b) { return known(LanguageValue::of_boolean(b)); };
  const HostData& host = values_.host;
  const Record& u = host.thisuser;
  const auto as_macro = [this](const Macro& m) { return macro_value(m, values_); };
  const auto field_number = [&u](std::string_view f) {
    return std::int64_t{u.unsigned_value(*find_field(kUserrec, f))};
  };
  if (object == "bbs") {
    if (name == "name") return text(as_macro(macro_named("%SYSTEMNAME%")));
    if (name == "sysopname") return text(as_macro(macro_named("%SYSOPNAME%")));
    if (name == "phone") return text(as_macro(macro_named("%SYSTEMPHONE%")));
    if (name == "node") return num(screen().node);
    if (name == "reg" || name == "os" || name == "version" || name == "compiletime")
      return {Attribute::State::host_only, {}};
    return {};
  }
  if (object != "user") return {};
  const std::uint32_t status = number(u, field(kUserrec, "sysstatus"));
  const unsigned sl = number(u, field(kUserrec, "sl"));
  // Numbers of the record, under the host's names.
  static constexpr std::pair<std::string_view, std::string_view> kNumbers[] = {
      {"sl", "sl"},
      {"dsl", "dsl"},
      {"optional_lines", "optional_val"},
      {"protocol", "defprot"},
      {"last_bps", "lastrate"},
      {"email_waiting", "waiting"},
      {"messages_posted", "msgpost"},
      {"posts_today", "posttoday"},
      {"posts_net", "postnet"},
      {"messages_read", "msgread"},
      {"email_today", "etoday"},
      {"email_sent_local", "emailsent"},
      {"feedback_sent", "feedbacksent"},
      {"email_sent_net", "emailnet"},
      {"chains_run", "chainsrun"},
      {"uploaded", "uploaded"},
      {"uk", "uk"},
      {"downloaded", "downloaded"},
      {"dk", "dk"},
      {"regnum", "wwiv_regnum"},
  };
  // The left name is the expression's, the right one the record's: last_bps reads lastrate. A new
  // right-hand name must exist in kUserrec, since field_number doesn't check it.
  for (const auto& [attribute, f] : kNumbers)
    if (name == attribute) return num(field_number(f));
  static constexpr std::pair<std::string_view, std::uint32_t> kFlags[] = {
      {"ansi", kAnsi},
      {"color", kColour},
      {"pause", kPause},
      {"extcolors", kExtraColour},
      {"clear_screen", kClearScreen},
      {"show_controlcodes", kShowControlCodes},
      {"conferencing", kConference},
      {"ignore_msgs", kNoMessages},
      {"fs_reader", kFullScreenReader},
      {"auto_quote", kAutoQuote},
      {"twentyfour_clock", kTwentyFourHourClock},
  };
  // These come from the record, so user.ansi can differ from ctx_.ansi, which the constructor was
  // given.
  for (const auto& [attribute, bit] : kFlags)
    if (name == attribute) return yes((status & bit) != 0);
  // Texts of the record, as the percent macros show them.
  static constexpr std::pair<std::string_view, const Macro*> kTexts[] = {
      {"name", &macro_named("%NAME%")},
      {"real_name", &macro_named("%REALNAME%")},
      {"callsign", &macro_named("%CALLSIGN%")},
      {"street", &macro_named("%STREET%")},
      {"city", &macro_named("%CITY%")},
      {"state", &macro_named("%STATE%")},
      {"zip_code", &macro_named("%ZIP%")},
      {"laston", &macro_named("%LASTON%")},
      {"voice_phone", &macro_named("%VOICEPHONE%")},
      {"data_phone", &macro_named("%DATAPHONE%")},
  };
  // Only the macro whose name matches is worked out.
  for (const auto& [attribute, m] : kTexts)
    if (name == attribute) return text(as_macro(*m));
  if (name == "age") return num(static_cast<std::int64_t>(age(host, values_.clock)));
  // Sixteen bits, one for each letter from A to P: a stored 3 is A and B.
  if (name == "ar")
    return known(LanguageValue::of_letters(static_cast<std::uint16_t>(field_number("ar"))));
  if (name == "dar")
    return known(LanguageValue::of_letters(static_cast<std::uint16_t>(field_number("dar"))));
  if (name == "registered") return yes(field_number("wwiv_regnum") != 0);
  if (name == "sysop") return yes(sl == 255);
  // At level 255 the test ends before screen() is called, so the screen data isn't read for it.
  if (name == "cosysop") return yes(sl == 255 || (screen().ability & kCosysopAbility) != 0);
  if (name == "screenlines") return num(screen_lines());
  if (name == "screenwidth") {
    const unsigned w = number(u, field(kUserrec, "screenchars"));
    // A stored 0 counts as not set and gives 80 columns.
    return num(w == 0 ? 80 : w);
  }
  // The ANSI bit decides first: colour without it still gives "No ANSI".
  if (name == "ansistr")
    return text((status & kAnsi) ? ((status & kColour) ? "Color" : "Monochrome") : "No ANSI");
  if (name == "gender") return text(std::string(1, sex(u)));
  if (name == "birthday_mmddyy") return text(birthday(u));
  // A record too short for the field gives a known, empty text here, not host_only as
  // last_ipaddress does.
  if (name == "email") return text(record_text(u, kEmailOffset, kEmailSize));
  if (name == "menuset") return text(record_text(u, kMenuSetOffset, kMenuSetSize));
  if (name == "editorname") {
    const unsigned editor = number(u, field(kUserrec, "defed"));
    // Only 0xFF and 0 have names of their own; any other number would need the board's list of
    // editors.
    if (editor == 0xFF) return text("Full Screen");
    if (editor == 0) return text("Line");
    return {Attribute::State::host_only, {}};  // one of the board's editors
  }
  if (name == "last_ipaddress") {
    if (std::optional<std::string> a = last_address(u)) return text(std::move(*a));
    return {Attribute::State::host_only, {}};
  }
  // Named here so that they are reported as the host's, not as unknown attributes.
  if (name == "guest" || name == "validated" || name == "mailbox_state")
    return {Attribute::State::host_only, {}};
  return {};
}

}  // namespace tolvek
