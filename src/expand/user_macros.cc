#include "expand/user_macros.h"

#include <cstdint>

#include "base/ascii.h"
#include "expand/format.h"

namespace tolvek {

void properize(std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = (i == 0 || s[i - 1] == ' ' || s[i - 1] == '.') ? fold(s[i]) : lower(s[i]);
    if (i >= 2 && s[i - 1] == 'c' && s[i - 2] == 'M') s[i] = fold(s[i]);
  }
}

std::string propname(const HostData& host) {
  std::string s(host.thisuser.text(field(kUserrec, "name")));
  properize(s);
  return s;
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

}  // namespace tolvek
