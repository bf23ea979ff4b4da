#include "tools/lint.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/ascii.h"
#include "expand/engine.h"
#include "expand/formatted_token.h"
#include "expand/keyword_table.h"
#include "expand/macro_values.h"
#include "expand/process_file.h"
#include "expand/value_format.h"
#include "host/screen_data.h"
#include "io/dos_text.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "render/colour_codes.h"
#include "render/host_language.h"
#include "tools/cp437.h"
#include "tools/macro_reference.h"
#include "tools/suggest.h"
#include "tools/terminal.h"

namespace tolvek {

namespace {
// Something that reads as a macro: '%', a keyword of at most kLongestKeyword letters, digits,
// '#' or '_' that begins with a letter, '%'.
struct Candidate {
  std::size_t at = 0;    // of its first '%' in the text
  std::size_t size = 0;  // both '%' included
  int macro = -1;        // its place in the list, -1 for a name that is no macro
};

// The tokens of the formatted grammar that have no colon: those are what the plain rules
// could take for macros, at every '%'.
std::vector<Candidate> candidates(std::string_view text) {
  std::vector<Candidate> found;
  for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
    const FormattedToken t = formatted_token(text, i);
    if (t.size != 0 && !t.has_colon) found.push_back({i, t.size, find_keyword(t.keyword)});
  }
  return found;
}

const std::vector<std::string>& macro_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Macro& m : kMacros) n.emplace_back(m.keyword());
    return n;
  }();
  return names;
}

// "; did you mean %A%?", "... %A% or %B%?", "... %A%, %B% or %C%?", or nothing.
std::string did_you_mean(std::string_view name) {
  const std::vector<std::string> names = meant(name, macro_names());
  if (names.empty()) return {};
  std::string text = "; did you mean ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += "%" + names[i] + "%";
  }
  return text + "?";
}

std::string unknown_text(std::string_view token) {
  return std::string(token) + " is no macro and stays as typed" +
         did_you_mean(token.substr(1, token.size() - 2));
}

// A macro's name after a '%' without the '%' that closes it (%NAME, where %NAME% was meant):
// the name ends at a byte that can be no part of one. A '%' that closes a token is passed by.
void check_unclosed(std::string_view text, std::size_t line, std::vector<Finding>& out) {
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at)) {
    if (const FormattedToken t = formatted_token(text, at); t.size != 0) {
      at += t.size;
      continue;
    }
    std::size_t end = at + 1;
    while (end < text.size() && end - at <= kLongestKeyword && keyword_byte(text[end])) ++end;
    const std::string_view name = text.substr(at + 1, end - at - 1);
    const bool cut =
        end < text.size() && (text[end] == '%' || text[end] == ':' || keyword_byte(text[end]));
    if (!name.empty() && !cut && find_keyword(name) >= 0) {
      out.push_back({line, at + 1,
                     "%" + std::string(name) +
                         " has no closing '%' and stays as typed; did you "
                         "mean %" +
                         std::string(name) + "%?"});
    }
    ++at;
  }
}

// A colour code typed as text, "^C" and a digit, where the byte Ctrl-C was meant.
void check_typed_heart_codes(std::string_view text, std::size_t line, std::vector<Finding>& out) {
  for (std::size_t at = text.find("^C"); at != std::string_view::npos;
       at = text.find("^C", at + 2)) {
    if (at + 2 >= text.size() || text[at + 2] < '0' || text[at + 2] > '9') continue;
    out.push_back({line, at + 1,
                   "\"" + std::string(text.substr(at, 3)) +
                       "\" shows as typed: a colour code is the byte Ctrl-C (0x03) and a digit, "
                       "not the letters ^C"});
  }
}

// A byte that stands nowhere in the text and can be no part of a macro: it marks the places
// where the engine put a value.
char free_marker(std::string_view text) {
  for (char c = 1; c < 32; ++c) {
    if (text.find(c) == std::string_view::npos) return c;
  }
  return '\x7F';
}

// What the engine replaced in a piece: the place of each replaced macro in the piece.
struct Replaced {
  std::size_t at;
  std::size_t macro;
};

// The widest value each macro can have where the caller's record gives it (the name, the
// counters ...), the board's own value where the board gives it (its name, the clock, a drive).
class WidestValues final : public MacroValues {
 public:
  explicit WidestValues(const ValueContext& ctx) : board_(ctx) {}
  std::string value(std::size_t macro) override {
    const Macro& m = kMacros[macro];
    if (given_by_caller(m)) return std::string(widest_value(m), 'W');
    return board_.value(macro);
  }
  bool fixed(std::size_t macro) const override { return board_.fixed(macro); }
  double number(std::size_t macro) override { return board_.number(macro); }

 private:
  HostValues board_;
};

// No value at all: a line as its own text lays it out, without what its macros bring.
class NoValues final : public MacroValues {
 public:
  std::string value(std::size_t) override { return {}; }
  bool fixed(std::size_t) const override { return true; }
  double number(std::size_t) override { return 0; }
};

// Values that mark where the engine put them: the marker byte, then 0x80 + the macro's place.
class Markers final : public MacroValues {
 public:
  std::string value(std::size_t macro) override {
    return std::string{marker, static_cast<char>(0x80 + macro)};
  }
  bool fixed(std::size_t) const override { return false; }  // the marker changes with the text
  double number(std::size_t) override { return 0; }
  char marker = 1;
};
static_assert(kMacroCount <= 0x80, "a marker's second byte holds the macro's place");

class PieceChecker {
 public:
  explicit PieceChecker(const ValueContext& ctx) : marker_expander_(ctx, markers_) {}

  // The findings of one piece that starts at `column` (from 0) of its line.
  void check(std::string_view piece, std::size_t line, std::size_t column,
             std::vector<Finding>& out) {
    markers_.marker = free_marker(piece);
    std::string expanded(piece);
    if (expanded.find('%') != std::string::npos) marker_expander_.expand(expanded);
    // Align the expanded text with the piece: a marker stands for the macro's whole name.
    std::vector<Replaced> replaced;
    std::vector<bool> taken(piece.size(), false);
    for (std::size_t o = 0, i = 0; o < expanded.size(); ++o, ++i) {
      if (expanded[o] != markers_.marker || o + 1 >= expanded.size()) continue;
      const auto macro =
          static_cast<std::size_t>(static_cast<unsigned char>(expanded[o + 1]) - 0x80);
      replaced.push_back({i, macro});
      const std::size_t size = kMacros[macro].name.size();
      std::fill_n(taken.begin() + static_cast<std::ptrdiff_t>(i), size, true);
      i += size - 1;
      ++o;
    }
    for (const Candidate& c : candidates(piece)) {
      const auto here = std::find_if(replaced.begin(), replaced.end(),
                                     [&](const Replaced& r) { return r.at == c.at; });
      if (here != replaced.end()) continue;  // expanded
      const bool overlaps = std::any_of(taken.begin() + static_cast<std::ptrdiff_t>(c.at),
                                        taken.begin() + static_cast<std::ptrdiff_t>(c.at + c.size),
                                        [](bool t) { return t; });
      if (overlaps) continue;  // its '%' belongs to a macro that was replaced
      const std::string_view token = piece.substr(c.at, c.size);
      const std::size_t col = column + c.at + 1;
      if (c.macro < 0) {
        out.push_back({line, col, unknown_text(token)});
        continue;
      }
      const auto macro = static_cast<std::size_t>(c.macro);
      const std::string name(kMacros[macro].name);
      const bool earlier = std::any_of(replaced.begin(), replaced.end(), [&](const Replaced& r) {
        return r.macro == macro && r.at < c.at;
      });
      if (earlier) {
        out.push_back({line, col,
                       "a second " + name +
                           " on one line stays as typed: only the first is "
                           "replaced"});
      } else if (macro >= kFirstDiskMacro &&
                 piece.find(kDrivePrechecks[drive_group(macro)]) == std::string_view::npos) {
        out.push_back({line, col,
                       std::string(token) +
                           " stays as typed: its drive's macros expand only on a "
                           "line that holds " +
                           std::string(kDrivePrechecks[drive_group(macro)]) + " in capitals"});
      } else {
        const std::size_t before = c.at == 0 ? std::string_view::npos : piece.rfind('%', c.at - 1);
        std::string why = std::string(token) + " stays as typed: the search never steps back";
        if (before != std::string_view::npos)
          why += ", and the '%' at column " + std::to_string(column + before + 1) +
                 " takes the one that opens it";
        out.push_back({line, col, why});
      }
    }
  }

 private:
  Markers markers_;
  Expander marker_expander_;
};

// The findings of one whole line, given as its pieces.
void check_line(const std::vector<std::string>& pieces, std::size_t line, PieceChecker& checker,
                ScreenCheck* screen, std::vector<Finding>& out) {
  std::string whole;
  std::vector<std::size_t> starts;
  for (const std::string& p : pieces) {
    starts.push_back(whole.size());
    checker.check(p, line, whole.size(), out);
    whole += p;
  }
  // Macros that a piece boundary cuts.
  for (const Candidate& c : candidates(whole)) {
    if (c.macro < 0) continue;
    for (std::size_t s : starts) {
      if (s > c.at && s < c.at + c.size) {
        out.push_back({line, c.at + 1,
                       std::string(kMacros[static_cast<std::size_t>(c.macro)].name) +
                           " is cut by the " + std::to_string(kLinePiece) +
                           "-character piece boundary at column " + std::to_string(s + 1) +
                           " and stays as typed"});
      }
    }
  }
  if (screen != nullptr) screen->check(pieces, line, out);
}
}  // namespace

namespace {
// The text without its colour codes, as the host's display takes them out of it; with the
// host's language, as a terminal that takes ANSI is sent it under /A (the cursor codes move).
std::string without_codes(std::string_view line, const HostLanguage* language = nullptr) {
  std::string text;
  ColourRenderer codes(
      language ? CallerColours{{7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, true} : CallerColours{}, language);
  codes.render(line, text);
  codes.finish(text);
  return text;
}

// A line without its colour codes laid out from the first column of a row, without its line
// end.
LineLayout layout_of_text(std::string_view text, std::size_t columns, WrapRule wrap) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // Two rows are enough: the wraps are counted as the rows scroll. A row without an edge gives
  // the width.
  Terminal edged({columns, 2, wrap});
  edged.feed(text);
  Terminal open({4096, 1, WrapRule::dos});
  open.feed(text);
  // A wrap after the last character is no row the line runs on to (its line end then makes a
  // blank row, found on its own).
  const bool fills = edged.just_wrapped();
  return {open.reach(), edged.wraps() - (fills ? 1 : 0), edged.cut_moves(), fills};
}
}  // namespace

LineLayout layout_of(std::string_view line, std::size_t columns, WrapRule wrap) {
  return layout_of_text(without_codes(line), columns, wrap);
}

std::size_t screen_width(std::string_view line) {
  return layout_of(line, 4096).width;
}

// The line expanded with the board's values, with none, and with the widest.
struct ScreenCheck::Engines {
  NoValues none;
  WidestValues widest_values;
  Expander real, bare, widest;
  Engines(const ValueContext& ctx, bool formatted)
      : widest_values(ctx), real(ctx), bare(ctx, none), widest(ctx, widest_values) {
    for (Expander* e : {&real, &bare, &widest}) e->set_formatted(formatted);
  }
};

ScreenCheck::ScreenCheck(std::size_t columns, WrapRule wrap, const ValueContext& ctx,
                         bool formatted, const HostLanguage* language)
    : columns_(columns),
      wrap_(wrap),
      language_(language),
      screen_({columns, 25, wrap}),
      engines_(std::make_unique<Engines>(ctx, formatted)) {}
ScreenCheck::~ScreenCheck() = default;

void ScreenCheck::check(const std::vector<std::string>& pieces, std::size_t line,
                        std::vector<Finding>& out) {
  // Each piece expanded on its own, as the chain expands it.
  std::string shown, bare, widest;
  for (const std::string& p : pieces) {
    std::string piece = p, without = p, most = p;
    if (piece.find('%') != std::string::npos) {
      engines_->real.expand(piece);
      engines_->bare.expand(without);
      engines_->widest.expand(most);
    }
    shown += piece;
    bare += without;
    widest += most;
  }
  const std::size_t row = screen_.grid_row() + 1;
  // The screen goes on as the caller sees it: codes taken out (the host's language shown), CR
  // LF at each line end.
  const std::string shown_text = without_codes(shown, language_);
  std::string text = shown_text;
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
    if (at == 0 || text[at - 1] != '\r') {
      text.insert(at, 1, '\r');
    } else {
      --at;
    }
  }
  screen_.feed(text);
  // The host's own codes (|@X, |{...}, |[) show what only the host's display gives them: such
  // a line is measured only where they are shown (/A).
  if (!language_ &&
      (shown.find("|@") != std::string_view::npos || shown.find("|{") != std::string_view::npos ||
       shown.find("|[") != std::string_view::npos))
    return;
  const LineLayout as_typed = layout_of(bare, columns_, wrap_),
                   expanded = layout_of_text(shown_text, columns_, wrap_);
  const std::string where = " (screen row " + std::to_string(row) + ")";
  const std::string wide = std::to_string(columns_);
  // Beside the board's values, what the widest a caller's record can give makes of the line.
  const std::size_t most = layout_of_text(without_codes(widest, language_), columns_, wrap_).width;
  const std::string at_most =
      most > expanded.width ? "; " + std::to_string(most) + " with the widest values" : "";
  // Art that relies on the wrap wraps without its macros too: only what the expansion adds is
  // a fault.
  if (expanded.wraps > as_typed.wraps) {
    out.push_back({line, 1,
                   "the line is " + std::to_string(expanded.width) +
                       " columns wide when expanded, more than " + wide + where + at_most});
  } else if (expanded.cut_moves > as_typed.cut_moves) {
    out.push_back({line, 1,
                   "a cursor move runs past column " + wide +
                       " when expanded and stops at the edge: what follows it is moved" + where +
                       at_most});
  }
  if (expanded.fills_row && shown.ends_with('\n')) {
    out.push_back({line, 1,
                   "the line fills all " + wide +
                       " columns: the cursor is on the next row already, and its line end "
                       "leaves a blank row" +
                       where});
  }
}

namespace {
// A formatted line, walked as the engine walks it (expand/formatted.h).
void check_formatted_line(std::string_view text, std::size_t line, ScreenCheck* screen,
                          std::vector<Finding>& out) {
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at)) {
    const FormattedToken t = formatted_token(text, at);
    const int macro = t.size != 0 ? find_keyword(t.keyword) : -1;
    const std::string_view token = text.substr(at, t.size);
    if (t.size != 0 && macro < 0) {
      out.push_back(
          {line, at + 1,
           unknown_text(t.has_colon ? "%" + std::string(t.keyword) + "%" : std::string(token))});
    } else if (macro >= 0 &&
               !well_formed(kMacros[static_cast<std::size_t>(macro)], t.after_colon, t.has_colon)) {
      const std::optional<ValueFormat> format = parse_value_format(t.after_colon);
      const bool precision = format && format->precision <= kFormatCeiling;
      out.push_back(
          {line, at + 1,
           std::string(token) + " stays as typed: " +
               (precision ? "a whole number takes no precision"
                          : "\"" + std::string(t.after_colon) + "\" is no format for it")});
    } else if (macro >= 0) {
      at += t.size;
      continue;
    }
    ++at;
  }
  if (screen != nullptr) screen->check({std::string(text)}, line, out);
}
}  // namespace

namespace {
// The code point of the UTF-8 sequence at text[at] and its length; 0 for none valid there.
std::size_t utf8_at(std::string_view text, std::size_t at, char32_t& cp) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b = byte(at);
  const std::size_t size = b < 0x80           ? 1
                           : (b >> 5) == 0x06 ? 2
                           : (b >> 4) == 0x0E ? 3
                           : (b >> 3) == 0x1E ? 4
                                              : 0;
  if (size == 0 || at + size > text.size()) return 0;
  cp = size == 1 ? b : b & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[size] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return size;
}

// Text a person typed in UTF-8 (accented letters, typographic quotes and dashes, the euro sign):
// templates are code page 437, where each of its bytes is a character of its own. The file must
// be UTF-8 as a whole (`utf8_file`), so that box art whose byte pairs happen to be UTF-8 is left
// alone; each such character of the line is named.
void check_utf8(std::string_view text, std::size_t line, bool utf8_file,
                std::vector<Finding>& out) {
  if (!utf8_file) return;
  std::vector<std::string_view> typed;
  std::size_t first = 0;
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    const std::size_t size = std::max<std::size_t>(utf8_at(text, at, cp), 1);
    if ((cp >= 0xA0 && cp <= 0x24F) || (cp >= 0x2000 && cp <= 0x206F) || cp == 0x20AC) {
      const std::string_view c = text.substr(at, size);
      if (typed.empty()) first = at;
      if (std::find(typed.begin(), typed.end(), c) == typed.end()) typed.push_back(c);
    }
    at += size;
  }
  if (typed.empty()) return;
  std::string as_typed, seen;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char* const between = i == 0 ? "" : i + 1 == typed.size() ? " and " : ", ";
    as_typed += between + ("\"" + std::string(typed[i]) + "\"");
    seen += between + ("\"" + cp437_to_utf8(typed[i]) + "\"");
  }
  out.push_back({line, first + 1,
                 as_typed + (typed.size() == 1 ? " is" : " are") +
                     " UTF-8 text, but templates are code page 437: the caller sees " + seen});
}

// Whether the text is UTF-8 with at least one character beyond ASCII.
bool is_utf8_text(std::string_view text) {
  bool beyond_ascii = false;
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    const std::size_t size = utf8_at(text, at, cp);
    if (size == 0) return false;
    beyond_ascii |= size > 1;
    at += size;
  }
  return beyond_ascii;
}

// Bytes the caller's terminal or connection does not show as a character: NUL, BEL and BS, which
// the terminal acts on, 0xFF, which telnet takes for its own; a SAUCE record that no Ctrl-Z
// keeps from the screen.
void check_bytes(std::string_view text, std::size_t line, std::vector<Finding>& out) {
  struct Kind {
    char byte;
    const char* why;
  };
  static constexpr Kind kKinds[] = {
      {'\0', "a NUL byte shows nothing on the caller's terminal: what follows it moves left"},
      {'\x07', "a BEL byte (0x07) rings the caller's bell and shows nothing"},
      {'\x08',
       "a backspace (0x08) moves the caller's cursor back: the character before it is "
       "written over"},
      {'\xFF', "byte 0xFF is telnet's IAC: a telnet connection swallows it with the byte after it"},
  };
  // A BEL that ends an OSC string (ESC ] ... BEL) is part of that string.
  std::size_t bel = std::string_view::npos;
  for (std::size_t at = 0, osc = std::string_view::npos; at < text.size(); ++at) {
    if (text[at] == '\x1b' && at + 1 < text.size() && text[at + 1] == ']') osc = at;
    if (text[at] != '\x07') continue;
    if (osc == std::string_view::npos) {
      bel = at;
      break;
    }
    osc = std::string_view::npos;
  }
  for (const Kind& k : kKinds) {
    const std::size_t at = k.byte == '\x07' ? bel : text.find(k.byte);
    if (at != std::string_view::npos) out.push_back({line, at + 1, k.why});
  }
  if (const std::size_t at = text.find("SAUCE00"); at != std::string_view::npos) {
    const std::size_t comment = text.rfind("COMNT", at);
    const std::size_t from = comment != std::string_view::npos ? comment : at;
    const std::string record = comment != std::string_view::npos ? "COMNT" : "SAUCE00";
    out.push_back({line, from + 1,
                   "the SAUCE record has no Ctrl-Z before it, so the caller sees it as text: put "
                   "a Ctrl-Z (0x1A) before \"" +
                       record + "\""});
  }
}

// Under /A a heart code (Ctrl-C) takes the byte after it, whatever it is: one that is no
// colour's (ESC above all) goes with it, and what it began shows as text.
void check_heart_codes(std::string_view text, std::size_t line, std::vector<Finding>& out) {
  for (std::size_t at = text.find('\x03'); at != std::string_view::npos;
       at = text.find('\x03', at + 1)) {
    if (at + 1 >= text.size()) break;
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if ((next >= 0x20 && next <= 0x7E) || next == '\r' || next == '\n') continue;
    if (next == 0x1B) {
      std::size_t end = at + 2;
      if (end < text.size() && text[end] == '[') {
        ++end;
        while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
      }
      const std::string shown(text.substr(at + 2, std::min(end + 1, text.size()) - at - 2));
      out.push_back({line, at + 1,
                     "a heart code (Ctrl-C) before ESC: with /A both go, and the caller sees \"" +
                         shown + "\" as text"});
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out.push_back({line, at + 1,
                     std::string("a heart code (Ctrl-C) before byte 0x") + kHex[next >> 4] +
                         kHex[next & 15] + ": with /A both go"});
    }
  }
}

// Under /A the host's own language in the template's text: what only the host knows (it shows
// nothing), and what is not understood (it stays as written).
void check_language(std::string_view text, std::size_t line, const HostLanguage& language,
                    std::vector<Finding>& out) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\x0F') {
      out.push_back({line, at + 1,
                     "a byte 0x0F starts one of the host's codes: with /A neither it nor the two "
                     "bytes after it show (0x0F, any byte and X are |@X)"});
      at += 2;
      continue;
    }
    if (c != '|' || at + 1 >= text.size()) continue;
    const char kind = text[at + 1];
    if (kind == '@' && at + 2 < text.size()) {
      const std::string code = "|@" + std::string(1, text[at + 2]);
      if (macro_code(text[at + 2]) == MacroCode::host_only)
        out.push_back({line, at + 1, "only the host knows " + code + ": it shows nothing here"});
      else if (macro_code(text[at + 2]) == MacroCode::unknown)
        out.push_back({line, at + 1, code + " is no code of the host's: it shows nothing"});
      at += 2;
    } else if (kind == '{') {
      const std::size_t close = text.find('}', at + 2);
      if (close == std::string_view::npos) {
        out.push_back({line, at + 1, "|{ is not closed on its line: it stays as written"});
        return;
      }
      const Evaluated e = language.expression(text.substr(at + 2, close - at - 2));
      const std::string written(text.substr(at, close + 1 - at));
      if (e.kind == Evaluated::Kind::as_written)
        out.push_back({line, at + 1, written + " stays as written: " + e.problem});
      else if (!e.problem.empty())
        out.push_back({line, at + 1, e.problem + ": " + written + " shows nothing here"});
      at = close;
    }
  }
}

// What a line's text shows as typed whichever way it is read: macros without their closing '%',
// UTF-8, and where colour codes are rendered, colour codes typed as text and the host's
// language.
void check_text(std::string_view text, std::size_t line, const LintOptions& options, bool utf8_file,
                const HostLanguage* language, std::vector<Finding>& out) {
  check_unclosed(text, line, out);
  check_utf8(text, line, utf8_file, out);
  check_bytes(text, line, out);
  if (options.colour) {
    check_typed_heart_codes(text, line, out);
    check_heart_codes(text, line, out);
    if (language) check_language(text, line, *language, out);
  }
}

// A formatted macro (%SL:>3%) in a template that is not read as formatted stays as typed.
void check_formatted_macros(std::string_view text, std::size_t line, std::vector<Finding>& out) {
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
    const FormattedToken t = formatted_token(text, at);
    if (t.size == 0 || !t.has_colon) continue;
    const int macro = find_keyword(t.keyword);
    if (macro < 0 || !well_formed(kMacros[static_cast<std::size_t>(macro)], t.after_colon, true))
      continue;
    out.push_back({line, at + 1,
                   std::string(text.substr(at, t.size)) +
                       " is a formatted macro and stays as typed: formats work with tolvek /F "
                       "(tolvek-lint --format)"});
    at += t.size - 1;
  }
}

// A template read whole, then handed out again as a file.
class WholeTemplate final : public ReadFile {
 public:
  explicit WholeTemplate(ReadFile& file) {
    char buf[64 * 1024];
    for (;;) {
      const std::optional<std::size_t> n = file.read(buf, sizeof buf);
      if (!n) failed_ = true;
      if (!n || *n == 0) break;
      bytes_.append(buf, *n);
    }
  }
  std::optional<std::size_t> read(char* buf, std::size_t n) override {
    n = std::min(n, bytes_.size() - at_);
    std::memcpy(buf, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::optional<std::uint64_t> size() override { return bytes_.size(); }
  bool seek(std::uint64_t offset) override {
    at_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
    return true;
  }
  // What the chain shows of it: up to its first Ctrl-Z.
  std::string_view shown() const { return std::string_view(bytes_).substr(0, bytes_.find('\x1A')); }
  bool failed() const { return failed_; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

// A line of a template not read as formatted: its pieces, then what the line as a whole shows.
void check_whole_line(const std::vector<std::string>& pieces, std::size_t line,
                      PieceChecker& checker, ScreenCheck* screen, const LintOptions& options,
                      bool utf8_file, const HostLanguage* language, std::vector<Finding>& out) {
  check_line(pieces, line, checker, screen, out);
  std::string text;
  for (const std::string& p : pieces) text += p;
  check_formatted_macros(text, line, out);
  check_text(text, line, options, utf8_file, language, out);
}
}  // namespace

Linted lint(ReadFile& tmpl, const LintOptions& options) {
  HostData none;
  struct NoClock : Clock {
    TimerReading read_timer() override { return {}; }
    CalendarDate today() override { return {}; }
  } no_clock;
  struct NoDisks : DiskSpace {
    std::uint64_t free_bytes(int) override { return 0; }
  } no_disks;
  const ValueContext markers_only{none, no_clock, no_disks};
  PieceChecker checker(options.board ? *options.board : markers_only);
  // Under /A the host's language, with the board's values where there is a board.
  std::optional<HostLanguage> language;
  if (options.colour) {
    language.emplace(options.board ? *options.board : markers_only,
                     options.board ? read_screen_data(options.board->host, nullptr) : ScreenData{},
                     true, [](std::size_t) { return std::size_t{0}; });
  }
  const HostLanguage* const host_language = language ? &*language : nullptr;
  std::optional<ScreenCheck> screen;
  if (options.board) {
    screen.emplace(options.width, options.vt ? WrapRule::vt : WrapRule::dos, *options.board,
                   options.formatted, host_language);
  }
  ScreenCheck* const rows = screen ? &*screen : nullptr;

  std::vector<Finding> out;
  // The whole template first: whether it is UTF-8 is a matter of the whole file (up to its
  // Ctrl-Z, where the chain stops reading).
  WholeTemplate whole(tmpl);
  const bool utf8_file = is_utf8_text(whole.shown());
  DosTextReader reader(whole);
  if (options.formatted) {
    std::size_t line = 1;
    for (std::string_view text; !(text = reader.next(kFormattedLineLimit)).empty(); ++line) {
      check_formatted_line(text, line, rows, out);
      check_text(text, line, options, utf8_file, host_language, out);
    }
    return {std::move(out), whole.failed()};
  }
  std::vector<std::string> pieces;
  std::size_t line = 1;
  for (;;) {
    const std::string_view piece = reader.next(kLinePiece - reader.column() % kLinePiece);
    if (piece.empty()) break;
    pieces.emplace_back(piece);
    if (piece.back() == '\n') {
      check_whole_line(pieces, line++, checker, rows, options, utf8_file, host_language, out);
      pieces.clear();
    }
  }
  if (!pieces.empty())
    check_whole_line(pieces, line, checker, rows, options, utf8_file, host_language, out);
  std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return {std::move(out), whole.failed()};
}

}  // namespace tolvek
