// Values of the macros drawn from the board that are not plain fields of its records.
#pragma once

#include <string_view>

#include "host/host_data.h"

namespace tolvek {

// "%NUP%": the new-user password, from the field the board's CONFIG.DAT keeps it in (4.x
// boards and 5.x boards keep it in different places).
std::string_view new_user_password(const HostData& host);

// "%TEMPDIR%": CONFIG.DAT's temporary directory; on a WWIV 5 board, which leaves that empty,
// the node's own.
std::string temporary_directory(const HostData& host);

}  // namespace tolvek
