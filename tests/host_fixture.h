// Host data for unit tests, written as a board description.
#pragma once

#include <string_view>

#include "host/board_text.h"
#include "host/handoff.h"
#include "host/host_data.h"

namespace tolvek {

// The board's records, with the user named by its [chain] usernum as the caller.
inline HostData host_from(std::string_view description) {
  Board board;
  const std::string error = parse_board(description, "test", board);
  if (!error.empty()) throw std::runtime_error(error);
  HostData host;
  host.usernum = decimal16(board.chain_lines[0]);
  host.curspeed = board.chain_lines[19];
  host.syscfg = board.syscfg;
  host.status = board.status;
  if (auto it = board.users.find(static_cast<std::uint16_t>(host.usernum)); it != board.users.end()) {
    host.thisuser = it->second;
  }
  return host;
}

}  // namespace tolvek
