/*
 * Turns the text description of a board into records and hand-off lines, and those into the forms
 * other code reads. parse_board walks the text line by line and passes each key of a record
 * section to field_mistake, which unquotes the value, finds the field in the record's layout and
 * stores it after a range check. set_field takes the same path for a single key. Helpers report by
 * returning a text, empty when all went well. host_data, user_list_image and chain_image only read
 * the finished Board, so they come after parse_board.
 */
#include "tools/board_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "base/ascii.h"
#include "host/handoff.h"
#include "tools/suggest.h"

namespace tolvek {

namespace {
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value as written: bare, or in double quotes with \\ \" \r \n \t and \xNN escapes.
bool unquote(std::string_view v, std::string& out) {
  out.clear();
  // Without a quote at both ends the value is taken as it stands, so a single stray quote is kept
  // as a character.
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') {
    out.assign(v);
    return true;
  }
  v = v.substr(1, v.size() - 2);
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\') {
      out += v[i];
      continue;
    }
    // A backslash with nothing after it inside the quotes escapes nothing, so the whole value is
    // refused.
    if (++i == v.size()) return false;
    switch (v[i]) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        // A digit past the end counts as -1, like a bad one, so \x4 is refused. \x41 gives 4 * 16
        // + 1 = 65, the letter A.
        const int hi = i + 1 < v.size() ? hex_digit(v[i + 1]) : -1;
        const int lo = i + 2 < v.size() ? hex_digit(v[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Reads a decimal or 0x number with an optional minus, and the whole text must be used: -0x10 is
// -16, while 12a, +5 and a lone minus are refused. Both limits are inclusive. On a range failure
// out has already been changed, so callers use it only after true.
bool parse_integer(std::string_view v, std::int64_t min, std::int64_t max, std::int64_t& out) {
  bool negative = false;
  if (!v.empty() && v.front() == '-') {
    negative = true;
    v.remove_prefix(1);
  }
  int base = 10;
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    base = 16;
    v.remove_prefix(2);
  }
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), magnitude, base);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return false;
  // Checked before the cast, so that negating the signed value below cannot overflow.
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return false;
  out = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return out >= min && out <= max;
}

// Stores one number in element i of the field, or returns the message and leaves the record as it
// was.
std::string set_number(Record& rec, const Field& f, std::string_view v, std::size_t i = 0) {
  std::int64_t min = 0, max = 0;
  switch (f.type) {
    case FieldType::chr:
      // Takes both the signed and the unsigned way of writing a byte: -1 and 255 have the same low
      // eight bits.
      min = -128;
      max = 255;
      break;
    case FieldType::u8:
      max = 255;
      break;
    case FieldType::u16:
      max = 65535;
      break;
    case FieldType::u32:
      max = 4294967295;
      break;
    case FieldType::i16:
      min = -32768;
      max = 32767;
      break;
    case FieldType::i32:
      min = -2147483648LL;
      max = 2147483647;
      break;
    default:
      return "this field cannot be set";
  }
  std::int64_t n = 0;
  if (!parse_integer(v, min, max, n)) {
    return "bad number \"" + std::string(v) + "\" (" + std::to_string(min) + " to " +
           std::to_string(max) + ")";
  }
  // The cast keeps the two's complement bits of a negative number: -1 becomes all ones, whose low
  // bits are -1 again at the field's width.
  rec.set_number(f, static_cast<std::uint64_t>(n), i);
  return {};
}

bool is_integer(FieldType t) {
  return t == FieldType::chr || t == FieldType::u8 || t == FieldType::u16 || t == FieldType::u32 ||
         t == FieldType::i16 || t == FieldType::i32;
}

// An array of numbers, such as a caller's ten colours: all of them, apart by commas or blanks.
std::string set_numbers(Record& rec, const Field& f, std::string_view v) {
  // The count must match exactly. Elements are stored as they are read, so a mistake in the third
  // number leaves the first two changed.
  const std::string wrong =
      "takes " + std::to_string(f.count) + " numbers, apart by commas or blanks";
  std::size_t i = 0;
  for (;;) {
    // Skips a whole run of separators, so "7, 11" and "7,,11" both give two numbers. With only
    // separators left, min() turns npos into the full length and the text becomes empty.
    v.remove_prefix(std::min(v.find_first_not_of(", \t"), v.size()));
    if (v.empty()) break;
    if (i == f.count) return wrong;
    const std::string_view number = v.substr(0, v.find_first_of(", \t"));
    if (std::string error = set_number(rec, f, number, i++); !error.empty()) return error;
    v.remove_prefix(number.size());
  }
  return i == f.count ? std::string() : wrong;
}

// What a field takes, for --keys; empty for one that cannot be set.
std::string takes(const Field& f) {
  if (f.count != 1) {
    if (!is_integer(f.type)) return {};
    Field one = f;
    // With the count set to 1 the call below describes a single element: ten u8 values read "10
    // numbers, each 0 to 255".
    one.count = 1;
    return std::to_string(f.count) + " numbers, each " + takes(one);
  }
  switch (f.type) {
    case FieldType::text:
      // One less than the field's size, the same limit field_mistake holds a text to.
      return "text, at most " + std::to_string(f.size - 1) + " characters";
    case FieldType::chr:
      return "-128 to 255";
    case FieldType::u8:
      return "0 to 255";
    case FieldType::u16:
      return "0 to 65535";
    case FieldType::u32:
      return "0 to 4294967295";
    case FieldType::i16:
      return "-32768 to 32767";
    case FieldType::i32:
      return "-2147483648 to 2147483647";
    case FieldType::f32:
      return "a float";
    case FieldType::bytes:
    case FieldType::bits8:
    case FieldType::bits16:
    case FieldType::record:
      return {};
  }
  return {};
}

void add_keys(std::vector<BoardKey>& keys, std::string_view section, const Layout& layout) {
  for (const Field& f : layout.fields) {
    if (std::string t = takes(f); !t.empty())
      keys.push_back({std::string(section), std::string(f.name), t});
  }
  // Layouts are compared by address, so a copy of kUserrec would not get the bit fields. A bit
  // field three bits wide takes 0 to (1 << 3) - 1 = 7.
  if (&layout == &kUserrec) {
    for (const BitField& b : kUserBits)
      keys.push_back({"user", std::string(b.name), "0 to " + std::to_string((1u << b.width) - 1)});
  }
}

// "unknown key", with the nearest key of the section when one is close.
std::string unknown_key(std::string_view section, std::string_view key) {
  std::vector<std::string> names;
  for (const BoardKey& k : board_keys()) {
    // A key with a blank, such as "line2 to line19", describes a range and could not be typed as a
    // suggestion.
    if (k.section == section && k.key.find(' ') == std::string::npos) names.push_back(k.key);
  }
  if (const auto near = nearest(key, names)) return "unknown key; did you mean " + *near + "?";
  return "unknown key";
}

// Tells the section by the layout's address; a layout that is neither of the two counts as a
// user's.
std::string_view section_of(const Record& rec) {
  if (&rec.layout() == &kConfigrec) return "config";
  if (&rec.layout() == &kStatusrec) return "status";
  return "user";
}
}  // namespace

std::vector<BoardKey> board_keys() {
  std::vector<BoardKey> keys;
  add_keys(keys, "config", kConfigrec);
  add_keys(keys, "status", kStatusrec);
  add_keys(keys, "user", kUserrec);
  // The hand-off lines have no layout to list them from, so these entries must be kept in step
  // with the chain branch of parse_board by hand.
  keys.push_back({"chain", "usernum", "the caller's user number (line 1)"});
  keys.push_back({"chain", "curspeed", "the connect speed (line 20)"});
  keys.push_back({"chain", "line2 to line19", "the other lines of the hand-off file"});
  return keys;
}

namespace {
// What is wrong with setting the field, empty when it is set.
std::string field_mistake(Record& rec, std::string_view key, std::string_view raw) {
  std::string value;
  if (!unquote(trim(raw), value)) return "bad quoted text";
  if (const Field* f = find_field(rec.layout(), key)) {
    if (f->count != 1)
      return is_integer(f->type) ? set_numbers(rec, *f, value) : "this field cannot be set";
    switch (f->type) {
      case FieldType::text:
        // The length is counted after the escapes are resolved: a field of size 31 takes at most
        // 30 characters, and \x41 counts as one.
        if (value.size() >= f->size) {
          return "text of " + std::to_string(value.size()) +
                 " characters is longer than its field (at most " + std::to_string(f->size - 1) +
                 ")";
        }
        rec.set_text(*f, value);
        return {};
      case FieldType::f32: {
        const std::string text(value);
        char* end = nullptr;
        // strtof sets errno on a range error but does not clear it on success, so an old ERANGE
        // would otherwise refuse a good number.
        errno = 0;
        const float x = std::strtof(text.c_str(), &end);
        if (text.empty() || *end != '\0' || errno == ERANGE) return "bad number \"" + text + "\"";
        rec.set_float(*f, x);
        return {};
      }
      default:
        return set_number(rec, *f, value);
    }
  }
  // Bit fields are no part of the layout's fields, so they are tried only once find_field has
  // found nothing; a plain field of the same name would win.
  if (&rec.layout() == &kUserrec) {
    for (const BitField& b : kUserBits) {
      if (b.name != key) continue;
      std::int64_t n = 0;
      const std::int64_t max = (std::int64_t{1} << b.width) - 1;
      if (!parse_integer(value, 0, max, n))
        return "bad number \"" + value + "\" (0 to " + std::to_string(max) + ")";
      rec.set_bits(b, static_cast<unsigned>(n));
      return {};
    }
  }
  return unknown_key(section_of(rec), key);
}
}  // namespace

// Same checks as for a line of a description, but the message names neither file nor line.
Failure set_field(Record& rec, std::string_view key, std::string_view value) {
  std::string why = field_mistake(rec, key, value);
  if (why.empty()) return {};
  return {kToolFindings, std::move(why)};
}

// Goes on after a mistake so that one run reports them all, one to a line with file and line
// number. What was set before or after a mistake stays in board, so the caller must not use it
// when a Failure comes back.
Failure parse_board(std::string_view text, std::string_view filename, Board& board) {
  bool userreclen_set = false;
  Record* section = nullptr;
  bool chain = false;
  bool bad_section = false;  // the keys under a section that is no section are not looked at
  std::string errors;
  const auto mistake = [&errors](const std::string& what) {
    errors += (errors.empty() ? "" : "\n") + what;
  };
  std::size_t lineno = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = trim(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++lineno;
    const std::string where = std::string(filename) + ":" + std::to_string(lineno) + ": ";
    // Only a # at the start of a line makes a comment; after a value it belongs to the value.
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Every header first drops the old section and counts as bad, so each early continue below
      // leaves its keys skipped instead of adding them to the section before.
      section = nullptr;
      chain = false;
      bad_section = true;
      if (line.back() != ']') {
        mistake(where + "bad section \"" + std::string(line) + "\"");
        continue;
      }
      const std::string_view name = trim(line.substr(1, line.size() - 2));
      if (name == "config") {
        section = &board.syscfg;
      } else if (name == "status") {
        section = &board.status;
      } else if (name == "chain") {
        chain = true;
      } else if (name.starts_with("user ")) {
        std::int64_t n = 0;
        if (!parse_integer(trim(name.substr(5)), 0, 65535, n)) {
          mistake(where + "bad user number in \"" + std::string(line) + "\"");
          continue;
        }
        // A second [user 2] header finds the record already there and goes on filling it, so later
        // keys override earlier ones.
        section = &board.users.try_emplace(static_cast<unsigned>(n), kUserrec).first->second;
      } else {
        mistake(where + "unknown section \"" + std::string(line) + "\"");
        continue;
      }
      bad_section = false;
      continue;
    }
    if (bad_section) continue;
    // The first = splits the line, so a value may hold more of them.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      mistake(where + "expected key = value");
      continue;
    }
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view value = line.substr(eq + 1);
    const std::string prefix = where + std::string(key) + ": ";
    if (chain) {
      std::string v;
      std::int64_t n = 0;
      if (!unquote(trim(value), v)) {
        mistake(prefix + "bad quoted text");
      } else if (key == "usernum") {
        board.chain_lines[0] = v;
      } else if (key == "curspeed") {
        board.chain_lines[19] = v;
      } else if (key.starts_with("line") && parse_integer(key.substr(4), 1, 20, n)) {
        board.chain_lines[static_cast<std::size_t>(n - 1)] = v;
      } else {
        mistake(prefix + unknown_key("chain", key));
      }
      continue;
    }
    if (section == nullptr) {
      mistake(prefix + "key outside a section");
      continue;
    }
    if (std::string error = field_mistake(*section, key, value); !error.empty()) {
      mistake(prefix + error);
      continue;
    }
    if (section == &board.syscfg && key == "userreclen") userreclen_set = true;
  }
  // Done after the loop because [config] may come anywhere. A length the description gives is
  // kept, even one that differs from the layout's size.
  if (!userreclen_set) board.syscfg.set_number(field(kConfigrec, "userreclen"), kUserrec.size);
  if (errors.empty()) return {};
  return {kToolFindings, std::move(errors)};
}

HostData host_data(const Board& board) {
  HostData host;
  host.usernum = decimal16(board.chain_lines[0]);
  host.curspeed = board.chain_lines[19];
  host.syscfg = board.syscfg;
  host.status = board.status;
  // usernum is signed, so the cast brings numbers above 32767 back: -25536 looks for user 40000.
  // Without a record for that user, thisuser stays as HostData made it.
  if (auto it = board.users.find(static_cast<std::uint16_t>(host.usernum));
      it != board.users.end()) {
    host.thisuser = it->second;
  }
  return host;
}

std::string user_list_image(const Board& board) {
  const std::int32_t reclen = board.syscfg.signed_value(field(kConfigrec, "userreclen"));
  if (reclen <= 0 || board.users.empty()) return {};
  const std::size_t size = static_cast<std::size_t>(reclen);
  // The user number is the record's place, so the image reaches to the highest one: with users 2
  // and 5 and a length of 1024 it has 6 * 1024 = 6144 bytes, and the gaps stay zero.
  std::string image((board.users.rbegin()->first + 1) * size, '\0');
  for (const auto& [n, rec] : board.users) {
    const auto bytes = rec.bytes();
    // A record longer than reclen is cut and a shorter one leaves zeros behind it. Both lengths
    // are equal, so the replacement never shifts the records that follow.
    image.replace(n * size, std::min(size, bytes.size()),
                  reinterpret_cast<const char*>(bytes.data()), std::min(size, bytes.size()));
  }
  return image;
}

std::string chain_image(const Board& board) {
  std::string text;
  // Index order is line order, and unset lines still give their newline, so that each later value
  // keeps its line number.
  for (const std::string& line : board.chain_lines) text += line + "\n";
  return text;
}

}  // namespace tolvek
