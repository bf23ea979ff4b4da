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

// A field's record and name, for the reference.
std::string field_source(const Macro& m) {
  switch (m.record) {
    case HostRecord::user:
      return "USER.LST " + std::string(m.field->name);
    case HostRecord::config:
      return "CONFIG.DAT " + std::string(m.field->name);
    case HostRecord::status:
      return "STATUS.DAT " + std::string(m.field->name);
  }
  return {};  // not reached: the switch names every record
}

std::string source_of(const Macro& m) {
  if (m.source == Source::field) return field_source(m);
  if (m.source == Source::disk)
    return std::string("drive ") + static_cast<char>('C' + m.drive - 1) + ":";
  return std::string(traits(m.source).from);
}

// How a field without a show of its own is shown, and its most characters.
struct FieldLook {
  std::string_view shown;
  std::size_t widest;
};
FieldLook field_look(const Field& f) {
  switch (f.type) {
    case FieldType::text:
      return {"text", f.size - 1u};
    case FieldType::u8:
      return {"decimal, 8-bit", 3};
    case FieldType::chr:
      return {"decimal, 32-bit", 3};
    case FieldType::u16:
      return {"decimal, 16-bit", 5};
    case FieldType::i16:
      return {"decimal, 32-bit", 5};
    case FieldType::u32:
    case FieldType::i32:
    case FieldType::f32:
    case FieldType::bytes:
    case FieldType::bits8:
    case FieldType::bits16:
    case FieldType::record:
      return {"decimal, 32-bit", 10};
  }
  return {};  // not reached: the switch names every type
}

// How a show other than plain shows a field, and its most characters.
FieldLook show_look(Show show) {
  // A float through "%.3f" at its largest, 3.4e38, sign included.
  constexpr std::size_t kWidestFloat = 44;
  switch (show) {
    case Show::gold:
      return {"truncated decimal", 11};
    case Show::ratio:
      return {"%-5.3f", kWidestFloat};
    case Show::bias:
      return {"%.3f", kWidestFloat};
    case Show::flag:
      return {"Y or N", 1};
    case Show::plain:
      break;
  }
  return {};
}

// How a drive's free space is shown, and its most characters.
FieldLook unit_look(Unit unit) {
  switch (unit) {
    case Unit::bytes:
      return {"decimal", 20};
    case Unit::kilobytes:
      return {"%.f", 17};
    case Unit::megabytes_2dp:
      return {"%.2f", 17};
    case Unit::megabytes:
      return {"%.f", 14};
  }
  return {};  // not reached: the switch names every unit
}

FieldLook look_of(const Macro& m) {
  if (m.source == Source::disk) return unit_look(m.unit);
  if (m.source == Source::field)
    return m.show != Show::plain ? show_look(m.show) : field_look(*m.field);
  return {traits(m.source).shown, traits(m.source).widest};
}

std::string format_of(const Macro& m) {
  return std::string(look_of(m).shown);
}

// The most characters the macro's value can have, for laying out boxes.
std::string widest_of(const Macro& m) {
  return std::to_string(look_of(m).widest) + std::string(traits(m.source).widest_note);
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

std::size_t widest_value(const Macro& m) {
  return look_of(m).widest;
}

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
