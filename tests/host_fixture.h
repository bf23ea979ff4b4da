// Host data for unit tests, written as a board description.
#pragma once

#include <string_view>

#include "tools/board_text.h"
#include "host/host_data.h"

namespace tolvek {

// The board's records, with the user named by its [chain] usernum as the caller.
inline HostData host_from(std::string_view description) {
  Board board;
  const std::string error = parse_board(description, "test", board);
  if (!error.empty()) throw std::runtime_error(error);
  return host_data(board);
}

}  // namespace tolvek
