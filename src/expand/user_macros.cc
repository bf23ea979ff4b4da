#include "expand/user_macros.h"

#include <cmath>
#include <cstdint>

#include "expand/format.h"
#include "base/ascii.h"

namespace tolvek {

namespace {
std::string propname(const HostData& host) {
  std::string s(host.thisuser.text(field(kUserrec, "name")));
  properize(s);
  return s;
}
}  // namespace

void properize(std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = (i == 0 || s[i - 1] == ' ' || s[i - 1] == '.') ? fold(s[i]) : lower(s[i]);
    if (i >= 2 && s[i - 1] == 'c' && s[i - 2] == 'M') s[i] = fold(s[i]);
  }
}

std::string nam(const HostData& host) {
  return propname(host) + " #" + signed_text(host.usernum);
}

double ratio(const Record& thisuser) {
  const std::uint32_t uk = thisuser.unsigned_value(field(kUserrec, "uk"));
  const std::uint32_t dk = thisuser.unsigned_value(field(kUserrec, "dk"));
  if (dk == 0) return 99.999;
  // The quotient is formed at extended precision and handed on as a double.
  const double r = static_cast<double>(static_cast<long double>(uk) / static_cast<long double>(dk));
  return r > 99.998 ? 99.998 : r;
}

std::string gold_text(float gold) {
  if (!std::isfinite(gold) || std::fabs(gold) >= 9.2233720368547758e18f) return "0";
  const auto whole = static_cast<std::int64_t>(gold);
  return signed_text(static_cast<std::int32_t>(static_cast<std::uint32_t>(whole)));
}

std::string user_value(const Macro& m, const HostData& host) {
  switch (m.source) {
    case Source::usernum:
      return signed_text(host.usernum);
    case Source::nam:
    case Source::propnamen:
      return nam(host);
    case Source::propname:
      return propname(host);
    case Source::ratio:
      return left_fixed_text(ratio(host.thisuser), 5, 3);
    default:
      break;
  }
  const Field& f = *m.field;
  if (m.show == Show::gold) return gold_text(host.thisuser.float_value(f));
  if (f.type == FieldType::text) return std::string(host.thisuser.text(f));
  return unsigned_text(host.thisuser.unsigned_value(f));
}

}  // namespace tolvek
