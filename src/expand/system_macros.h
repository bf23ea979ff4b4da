// Values of the macros drawn from the board: the connect speed, CONFIG.DAT and STATUS.DAT.
#pragma once

#include <string>

#include "expand/macros.h"
#include "host/host_data.h"

namespace tolvek {

std::string system_value(const Macro& m, const HostData& host);

}  // namespace tolvek
