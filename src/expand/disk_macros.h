// The free-space macros' value texts.
#pragma once

#include <cstdint>
#include <string>

namespace tolvek {

// The text of a free byte count in one of the four units: 0 bytes, 1 kilobytes ("%.f"),
// 2 megabytes with two decimals ("%.2f"), 3 whole megabytes ("%.f"). The quotients are exact
// and rounded half to even, as printf rounds them.
std::string freespace(std::uint64_t free_bytes, int type);

}  // namespace tolvek
