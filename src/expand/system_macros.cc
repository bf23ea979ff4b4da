#include "expand/system_macros.h"

#include "expand/format.h"

namespace tolvek {

std::string system_value(const Macro& m, const HostData& host) {
  if (m.source == Source::curspeed) return host.curspeed;
  if (m.source == Source::newuserpw) return std::string(host.syscfg.text(*host.newuserpw));
  const Record& rec = m.source == Source::config_field ? host.syscfg : host.status;
  const Field& f = *m.field;
  switch (m.show) {
    case Show::ratio:
      return left_fixed_text(rec.float_value(f), 5, 3);
    case Show::bias:
      return fixed_text(rec.float_value(f), 3);
    case Show::flag:
      return rec.unsigned_value(f) != 0 ? "Y" : "N";
    default:
      break;
  }
  if (f.type == FieldType::text) return std::string(rec.text(f));
  return unsigned_text(rec.unsigned_value(f));
}

}  // namespace tolvek
