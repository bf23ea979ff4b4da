#include "tools/macro_reference.h"

#include <array>

#include "expand/macros.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/timer.h"

namespace tolvek {

namespace {
class ExampleClock final : public Clock {
 public:
  TimerReading read_timer() override { return reading_at(14 * 3600 + 5 * 60 + 9.25); }
  CalendarDate today() override { return {2026, 12, 22}; }
};

class ExampleDisks final : public DiskSpace {
 public:
  std::uint64_t free_bytes(int drive) override { return drive == 1 ? 223305728u : 0u; }
};

std::string source_of(const Macro& m) {
  switch (m.source) {
    case Source::time:
      return "the clock";
    case Source::date:
      return "the calendar";
    case Source::usernum:
      return "hand-off file, line 1";
    case Source::curspeed:
      return "hand-off file, line 20";
    case Source::name_number:
    case Source::propname:
      return "USER.LST name";
    case Source::ratio:
      return "USER.LST uk, dk";
    case Source::newuserpw:
      return "CONFIG.DAT newuserpw";
    case Source::tempdir:
      return "CONFIG.DAT tempdir; WWIV 5: config.json tempdir_format";
    case Source::age:
      return "USER.LST age; WWIV 5: month, day, year";
    case Source::disk:
      return std::string("drive ") + static_cast<char>('C' + m.drive - 1) + ":";
    case Source::field:
      switch (m.record) {
        case HostRecord::user:
          return "USER.LST " + std::string(m.field->name);
        case HostRecord::config:
          return "CONFIG.DAT " + std::string(m.field->name);
        case HostRecord::status:
          return "STATUS.DAT " + std::string(m.field->name);
      }
      break;
  }
  return {};
}

std::string format_of(const Macro& m) {
  switch (m.source) {
    case Source::time:
      return "HH:MM:SS";
    case Source::date:
      return "MM/DD/YY";
    case Source::usernum:
      return "signed decimal";
    case Source::ratio:
      return "%-5.3f";
    case Source::disk:
      return m.unit == Unit::bytes ? "decimal" : m.unit == Unit::megabytes_2dp ? "%.2f" : "%.f";
    case Source::field:
      break;
    case Source::name_number:
    case Source::propname:
    case Source::curspeed:
    case Source::newuserpw:
    case Source::tempdir:
      return "text";
    case Source::age:
      return "decimal, 8-bit";
  }
  switch (m.show) {
    case Show::gold:
      return "truncated decimal";
    case Show::ratio:
      return "%-5.3f";
    case Show::bias:
      return "%.3f";
    case Show::flag:
      return "Y or N";
    case Show::plain:
      break;
  }
  switch (m.field->type) {
    case FieldType::text:
      return "text";
    case FieldType::u8:
      return "decimal, 8-bit";
    case FieldType::u16:
      return "decimal, 16-bit";
    default:
      return "decimal, 32-bit";
  }
}

// The most characters the macro's value can have, for laying out boxes.
std::string widest_of(const Macro& m) {
  const auto n = [](std::size_t w) { return std::to_string(w); };
  // A float through "%.3f" at its largest, 3.4e38, sign included.
  constexpr std::size_t kWidestFloat = 44;
  switch (m.source) {
    case Source::time:
    case Source::date:
      return n(8);
    case Source::usernum:
      return n(6);
    case Source::name_number:
      return n(field(kUserrec, "name").size - 1u + 2 + 6);
    case Source::propname:
      return n(field(kUserrec, "name").size - 1u);
    case Source::ratio:
      return n(6);
    case Source::curspeed:
      return n(79);
    case Source::newuserpw:
      return n(field(kConfigrec, "dial_prefix").size - 1u);
    case Source::tempdir:
      return n(field(kConfigrec, "tempdir").size - 1u) + " (WWIV 5: the path)";
    case Source::age:
      return n(3);
    case Source::disk:
      switch (m.unit) {
        case Unit::bytes:
          return n(20);
        case Unit::kilobytes:
          return n(17);
        case Unit::megabytes_2dp:
          return n(17);
        case Unit::megabytes:
          return n(14);
      }
      break;
    case Source::field:
      switch (m.show) {
        case Show::gold:
          return n(11);
        case Show::ratio:
        case Show::bias:
          return n(kWidestFloat);
        case Show::flag:
          return n(1);
        case Show::plain:
          break;
      }
      switch (m.field->type) {
        case FieldType::text:
          return n(m.field->size - 1u);
        case FieldType::u8:
        case FieldType::chr:
          return n(3);
        case FieldType::u16:
        case FieldType::i16:
          return n(5);
        default:
          return n(10);
      }
  }
  return {};
}

// Roff takes a backslash as an escape and a leading period or apostrophe as a request.
std::string roff_text(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string markdown_text(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '|')
      out += "\\|";
    else
      out += c;
  }
  return out;
}
}  // namespace

std::string macro_reference(const HostData& host, ReferenceFormat format) {
  ExampleClock clock;
  ExampleDisks disks;
  const ValueContext ctx{host, clock, disks};
  std::string out;
  if (format == ReferenceFormat::markdown) {
    out +=
        "| # | macro | shows | source | format | widest | example |\n"
        "|---|---|---|---|---|---|---|\n";
  }
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    const Macro& m = kMacros[i];
    const std::string example = macro_value(m, ctx);
    const std::string number = std::to_string(i + 1);
    if (format == ReferenceFormat::markdown) {
      const std::string shown = example.empty() ? "(empty)" : "`" + markdown_text(example) + "`";
      out += "| " + number + " | `" + std::string(m.name) + "` | " +
             markdown_text(std::string(m.about)) + " | " + source_of(m) + " | " +
             markdown_text(format_of(m)) + " | " + widest_of(m) + " | " + shown + " |\n";
    } else {
      // A tagged paragraph a macro: a table of 101 rows does not fit a terminal's page.
      out += ".TP\n.BR " + roff_text(std::string(m.name)) + " \" (" + number + ")\"\n";
      out += roff_text(std::string(m.about)) + ".\n.br\nFrom " + roff_text(source_of(m)) +
             ", shown as " + roff_text(format_of(m)) + ", at most " + roff_text(widest_of(m)) +
             " characters; for example " +
             (example.empty() ? std::string("empty") : "\\fB" + roff_text(example) + "\\fP") +
             ".\n";
    }
  }
  return out;
}

}  // namespace tolvek
