// The macro reference, written from the program's own macro table so that it cannot drift from
// the code: one row per macro in list order, with an example value from a board.
#pragma once

#include <cstddef>
#include <string>

#include "expand/macros.h"
#include "host/host_data.h"

namespace tolvek {

enum class ReferenceFormat { markdown, roff };

// The table of all macros; examples come from `host`, a clock at 14:05:09 on 22 December 2026
// and drives C: to F: with 223305728, 0, 0 and 0 bytes free.
std::string macro_reference(const HostData& host, ReferenceFormat format);

// The most characters the macro's value can have (the reference's "widest").
std::size_t widest_value(const Macro& m);

}  // namespace tolvek
