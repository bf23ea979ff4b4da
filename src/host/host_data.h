// Everything the macros draw from the host, loaded once before the first template and only read
// afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/records.h"

namespace tolvek {

struct HostData {
  std::int16_t usernum = 0;  // line 1 of the hand-off file
  std::string curspeed;      // line 20 of the hand-off file
  // Lines 16 and 25 of the hand-off file: the seconds left and used this call at the chain's
  // start, where the file holds them.
  std::optional<std::int32_t> seconds_left, seconds_used;
  Record syscfg{kConfigrec};  // CONFIG.DAT
  Record status{kStatusrec};  // STATUS.DAT
  Record thisuser{kUserrec};  // the caller's record of USER.LST
  // Where "%NUP%" reads the new-user password: offset 0 on 4.x boards, elsewhere behind the
  // header that 5.x hosts put at the start of CONFIG.DAT.
  const Field* newuserpw = &field(kConfigrec, "newuserpw");
  // A WWIV 5 board: its CONFIG.DAT has the 5.x header, or it has only config.json.
  bool wwiv5 = false;
  // On a WWIV 5 board, the node's temporary directory, which its CONFIG.DAT no longer holds.
  std::optional<std::string> node_tempdir;
};

}  // namespace tolvek
