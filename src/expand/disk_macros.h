// The free-space macros' value texts.
#pragma once

#include <cstdint>
#include <string>

#include "expand/value_kinds.h"

namespace tolvek {

// The text of a free byte count in one of the four units: bytes, kilobytes ("%.f"), megabytes
// with two decimals ("%.2f"), whole megabytes ("%.f"). The quotients are exact and rounded
// half to even, as printf rounds them.
std::string freespace(std::uint64_t free_bytes, Unit unit);

}  // namespace tolvek
