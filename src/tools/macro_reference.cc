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
    out += "| # | macro | shows | source | format | example |\n|---|---|---|---|---|---|\n";
  }
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    const Macro& m = kMacros[i];
    const std::string example = macro_value(m, ctx);
    const std::string number = std::to_string(i + 1);
    if (format == ReferenceFormat::markdown) {
      const std::string shown = example.empty() ? "(empty)" : "`" + markdown_text(example) + "`";
      out += "| " + number + " | `" + std::string(m.name) + "` | " +
             markdown_text(std::string(m.about)) + " | " + source_of(m) + " | " +
             markdown_text(format_of(m)) + " | " + shown + " |\n";
    } else {
      // A tagged paragraph a macro: a table of 101 rows does not fit a terminal's page.
      out += ".TP\n.BR " + roff_text(std::string(m.name)) + " \" (" + number + ")\"\n";
      out += roff_text(std::string(m.about)) + ".\n.br\nFrom " + roff_text(source_of(m)) +
             ", shown as " + roff_text(format_of(m)) + "; for example " +
             (example.empty() ? std::string("empty") : "\\fB" + roff_text(example) + "\\fP") +
             ".\n";
    }
  }
  return out;
}

}  // namespace tolvek
