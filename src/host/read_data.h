// Loading the host's data once per run: the hand-off file, CONFIG.DAT, STATUS.DAT and the
// caller's record of USER.LST.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/exit_status.h"
#include "host/host_data.h"
#include "platform/files.h"

namespace tolvek {

// A file name in a directory text of the host. Boards keep their directories with the
// separator at the end ("C:\BBS\DATA\"); a text without it (as 5.x hosts write "data") gets
// a '/' in between.
std::string join_dir(std::string_view dir, std::string_view name);

// True when a CONFIG.DAT image starts with the header of 5.x hosts: "WWIV", a NUL, and the
// file's size at offset 12.
bool has_wwiv5_header(const Record& syscfg, std::uint64_t file_size);

// A small text file of the board (a configuration is a few kilobytes): at most 1 MiB of it,
// empty when it cannot be read or is longer; nullopt when there is none.
std::optional<std::string> read_board_text(const std::string& name, FileSystem& fs);

// Record `un` of the USER.LST that `syscfg` names.
Expected<Record> read_user(std::uint16_t un, const Record& syscfg, FileSystem& fs);

// `handoff` names the hand-off file when given; otherwise WWIV_INSTANCE chooses it.
Expected<HostData> read_data(const std::optional<std::string>& handoff, FileSystem& fs);

// What read_data reads after the hand-off file, into `caller` (whose usernum and curspeed are
// set): CONFIG.DAT (or config.json), STATUS.DAT and record usernum of USER.LST. `handoff` is the
// hand-off file named on the command line, if any (a WWIV 5 board's %TEMPDIR% may come from its
// directory).
Expected<HostData> read_board_files(HostData caller, const std::optional<std::string>& handoff,
                                    FileSystem& fs);

}  // namespace tolvek
