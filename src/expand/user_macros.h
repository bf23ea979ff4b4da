// Values of the macros drawn from the caller's record and user number.
#pragma once

#include <string>

#include "host/host_data.h"
#include "platform/clock.h"

namespace tolvek {

// Proper case: a letter is raised at the start and after a blank or a period, lowered
// elsewhere, and raised after "Mc" (so MCDONALD becomes McDonald). Only ASCII letters change.
void properize(std::string& s);

// The proper-cased name.
std::string propname(const HostData& host);

// The proper-cased name, " #" and the user number.
std::string nam(const HostData& host);

// "%AGE%": the record's age byte; on a WWIV 5 board, which no longer keeps it (0), the whole
// years from the birthday (month, day, year since 1900) to `today`, 0 without a birthday.
unsigned age(const HostData& host, const CalendarDate& today);
// The same, the clock asked for the date only where the birthday is needed.
unsigned age(const HostData& host, Clock& clock);

// uk / dk, 99.999 when nothing was downloaded, at most 99.998 otherwise.
double ratio(const Record& thisuser);

}  // namespace tolvek
