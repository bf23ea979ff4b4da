// Values of the macros drawn from the board that are not plain fields of its records.
#pragma once

#include <string_view>

#include "host/host_data.h"

namespace tolvek {

// "%NUP%": the new-user password, from the field the board's CONFIG.DAT keeps it in (4.x
// boards and 5.x boards keep it in different places).
std::string_view new_user_password(const HostData& host);

}  // namespace tolvek
