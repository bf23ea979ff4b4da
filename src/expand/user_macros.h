// Values of the macros drawn from the caller's record and user number.
#pragma once

#include <string>

#include "expand/macros.h"
#include "host/host_data.h"

namespace tolvek {

// Proper case: a letter is raised at the start and after a blank or a period, lowered
// elsewhere, and raised after "Mc" (so MCDONALD becomes McDonald). Only ASCII letters change.
void properize(std::string& s);

// The proper-cased name, " #" and the user number.
std::string nam(const HostData& host);

// uk / dk, 99.999 when nothing was downloaded, at most 99.998 otherwise.
double ratio(const Record& thisuser);

// "%GOLD%": the float truncated toward zero to 64 bits, shown as its low 32 bits, signed;
// NaN, infinities and values beyond 64 bits show 0.
std::string gold_text(float gold);

std::string user_value(const Macro& m, const HostData& host);

}  // namespace tolvek
