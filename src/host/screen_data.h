// What the host's own macro language shows beyond the records the percent macros read: the
// node, the board's computer types and the time limits of the caller's security level. Read
// only for a screen in the host's language (/A).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_data.h"
#include "platform/files.h"

namespace tolvek {

struct ScreenData {
  int node = 1;  // WWIV_INSTANCE, the node the caller is on
  // wwiv.ini's [CTYPES] COMP_TYPE[n] at index n; empty where the file names none.
  std::vector<std::string> computer_types;
  // The caller's security level's limits and abilities: sl.json on a WWIV 5 board, CONFIG.DAT's
  // table on an older one.
  std::uint16_t time_per_day = 0, time_per_logon = 0;  // minutes
  std::uint32_t ability = 0;
};

// The [CTYPES] entries of a wwiv.ini text.
std::vector<std::string> computer_types_from_ini(std::string_view ini);

// The limits of security level `sl` in an sl.json text; false when it has no entry for it or is
// not JSON.
bool sl_limits_from_json(std::string_view json, unsigned sl, ScreenData& into);

// Missing or unreadable files leave their parts empty: those values then show as the host shows
// them without the files. Without a file system (a board that is only a description) only the
// records are read.
ScreenData read_screen_data(const HostData& host, FileSystem* fs);

}  // namespace tolvek
