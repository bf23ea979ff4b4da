#include "expand/macros.h"

#include "expand/clock_macros.h"
#include "expand/disk_macros.h"
#include "expand/system_macros.h"
#include "expand/user_macros.h"
#include "platform/clock.h"
#include "platform/disk.h"

namespace tolvek {

namespace {
constexpr bool table_is_consistent() {
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    const Macro& m = kMacros[i];
    if (m.name.size() < 3 || m.name.front() != '%' || m.name.back() != '%') return false;
    for (char c : m.keyword()) {
      if (c == '%' || (c >= 'a' && c <= 'z')) return false;
    }
    const bool in_disk_range = i >= kFirstDiskMacro;
    if (in_disk_range != (m.source == Source::disk)) return false;
    if (in_disk_range && (m.drive != drive_group(i) + 1 ||
                          !m.name.substr(1).starts_with(kDrivePrechecks[drive_group(i)]))) {
      return false;
    }
  }
  return true;
}
static_assert(table_is_consistent());
}  // namespace

std::string macro_value(const Macro& m, const ValueContext& ctx) {
  switch (m.source) {
    case Source::time:
      return times(timer(ctx.clock.read_timer()));
    case Source::date:
      return date(ctx.clock.today());
    case Source::disk:
      return freespace(ctx.disks.free_bytes(m.drive), m.unit);
    case Source::curspeed:
    case Source::config_field:
    case Source::status_field:
    case Source::newuserpw:
      return system_value(m, ctx.host);
    default:
      return user_value(m, ctx.host);
  }
}

}  // namespace tolvek
