/*
 * Derives a recased name, an age and a transfer ratio from the caller's record. The name is
 * recased in a copy, so the stored text stays as it was, and nam adds the user number to that
 * copy.
 */
#include "expand/user_macros.h"

#include <cstdint>

#include "base/ascii.h"
#include "expand/value_text.h"

namespace tolvek {

void properize(std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = (i == 0 || s[i - 1] == ' ' || s[i - 1] == '.') ? fold(s[i]) : lower(s[i]);
    // Earlier letters are already recased here, so a capital M before the c means the M began a
    // word: MCDONALD gives McDonald, while ADAMCZYK keeps its z small.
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

unsigned age(const HostData& host, const CalendarDate& today) {
  const Record& u = host.thisuser;
  const unsigned stored = u.unsigned_value(field(kUserrec, "age"));
  if (!host.wwiv5 || stored != 0) return stored;
  const int month = static_cast<int>(u.unsigned_value(field(kUserrec, "month")));
  const int day = static_cast<int>(u.unsigned_value(field(kUserrec, "day")));
  const int year = 1900 + static_cast<int>(u.unsigned_value(field(kUserrec, "year")));
  if (month == 0) return 0;
  int years = today.year - year;
  // Born on 24 December 1985, a caller is still 40 on 23 December 2026, not 41.
  if (today.month < month || (today.month == month && today.day < day)) --years;
  // A birth year after today's would otherwise wrap to a huge unsigned age.
  return years > 0 ? static_cast<unsigned>(years) : 0;
}

unsigned age(const HostData& host, Clock& clock) {
  const unsigned stored = host.thisuser.unsigned_value(field(kUserrec, "age"));
  return !host.wwiv5 || stored != 0 ? stored : age(host, clock.today());
}

double ratio(const Record& thisuser) {
  const std::uint32_t uk = thisuser.unsigned_value(field(kUserrec, "uk"));
  const std::uint32_t dk = thisuser.unsigned_value(field(kUserrec, "dk"));
  if (dk == 0) return 99.999;
  // The quotient is formed at extended precision and handed on as a double.
  const double r = static_cast<double>(static_cast<long double>(uk) / static_cast<long double>(dk));
  // The cap keeps 99.999 for a zero dk alone.
  return r > 99.998 ? 99.998 : r;
}

}  // namespace tolvek
