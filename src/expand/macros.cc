/*
 * Turns a row of the macro table into its text or its number. macro_value() and macro_number()
 * both switch on the row's source, and for a field row record_of() picks the record to read. A
 * compile-time check ties the table's contents to what the keyword search assumes.
 */
#include "expand/macros.h"

#include "base/ascii.h"
#include "expand/clock_macros.h"
#include "expand/disk_macros.h"
#include "expand/system_macros.h"
#include "expand/user_macros.h"
#include "expand/value_text.h"
#include "platform/clock.h"
#include "platform/disk.h"

namespace tolvek {

namespace {
constexpr bool table_is_consistent() {
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    const Macro& m = kMacros[i];
    // Every keyword has two characters at least: a one-character stretch names no macro.
    if (m.name.size() < 4 || m.name.front() != '%' || m.name.back() != '%') return false;
    for (char c : m.keyword()) {
      // Searches fold the line's bytes but compare them with the keyword as written, so an
      // unfolded letter here could not match, and an inner '%' would split the name into two
      // stretches.
      if (c == '%' || fold(c) != c) return false;
    }
    // The expansion loop takes an index from kFirstDiskMacro on as a drive's, so disk rows must
    // fill exactly that tail.
    const bool in_disk_range = i >= kFirstDiskMacro;
    if (in_disk_range != (m.source == Source::disk)) return false;
    // Index 89 is in group (89 - 85) / 4 = 1, so its drive must be 2 and its keyword must begin
    // with "D_FREE_".
    if (in_disk_range && (m.drive != drive_group(i) + 1 ||
                          !m.name.substr(1).starts_with(kDrivePrechecks[drive_group(i)]))) {
      return false;
    }
  }
  return true;
}
static_assert(table_is_consistent());
}  // namespace

const Record& record_of(const HostData& host, HostRecord r) {
  switch (r) {
    case HostRecord::user:
      return host.thisuser;
    case HostRecord::config:
      return host.syscfg;
    case HostRecord::status:
      return host.status;
  }
  return host.thisuser;  // not reached: the switch names every record
}

std::string macro_value(const Macro& m, const ValueContext& ctx) {
  const HostData& host = ctx.host;
  switch (m.source) {
    case Source::time:
      return times(timer(ctx.clock.read_timer()));
    case Source::date:
      return date(ctx.clock.today());
    case Source::field:
      return field_text(record_of(host, m.record), *m.field, m.show);
    case Source::usernum:
      return signed_text(host.usernum);
    case Source::name_number:
      return nam(host);
    case Source::propname:
      return propname(host);
    case Source::ratio:
      return left_fixed_text(ratio(host.thisuser), 5, 3);
    case Source::curspeed:
      return host.curspeed;
    case Source::newuserpw:
      return std::string(new_user_password(host));
    case Source::tempdir:
      return temporary_directory(host);
    case Source::age:
      return unsigned_text(age(host, ctx.clock));
    case Source::disk:
      return freespace(ctx.disks.free_bytes(m.drive), m.unit);
  }
  return {};  // not reached: the switch names every source
}

double macro_number(const Macro& m, const ValueContext& ctx) {
  switch (m.source) {
    case Source::ratio:
      return ratio(ctx.host.thisuser);
    case Source::field:
      return record_of(ctx.host, m.record).float_value(*m.field);
    case Source::disk:
      // Divided as a double to keep the fraction: 1572864 bytes give 1.5.
      return static_cast<double>(ctx.disks.free_bytes(m.drive)) / (1024.0 * 1024.0);
    case Source::time:
    case Source::date:
    case Source::usernum:
    case Source::name_number:
    case Source::propname:
    case Source::curspeed:
    case Source::newuserpw:
    case Source::tempdir:
    case Source::age:
      break;  // no fraction
  }
  // User number and age end here too, so 0 does not mean their value is zero; shows_fraction()
  // tells which macros have a number here.
  return 0;
}

}  // namespace tolvek
