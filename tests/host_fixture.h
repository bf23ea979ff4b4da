// Host data for unit tests, written as a board description.
#pragma once

#include <string_view>

#include "expand/macros.h"
#include "fakes.h"
#include "host/host_data.h"
#include "tools/board_text.h"

namespace tolvek {

// The board's records, with the user named by its [chain] usernum as the caller.
inline HostData host_from(std::string_view description) {
  Board board;
  if (Failure f = parse_board(description, "test", board)) throw std::runtime_error(f.message);
  return host_data(board);
}

// The value of the macro named `name` (percent signs included) for this host, with a clock and
// disks that show zero; "?" for a name that is not in the list.
inline std::string value_of(const HostData& host, std::string_view name) {
  FakeClock clock;
  FakeDisks disks;
  for (const Macro& m : kMacros) {
    if (m.name == name) return macro_value(m, ValueContext{host, clock, disks});
  }
  return "?";
}

}  // namespace tolvek
