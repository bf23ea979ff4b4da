// A whole run: banner, options, host data, and the chosen run mode.
#pragma once

#include <span>
#include <string_view>

#include "base/version.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/disk.h"
#include "platform/files.h"

namespace tolvek {

inline constexpr std::string_view kBanner =
    "\r\nTolvek v1.2   \xFA\xFA   Copyright (C) 2026 the tolvek team\n\n";
inline constexpr std::string_view kUsage = "Format: TOLVEK [/I:<InputFN>] [/O:<OutputFN>] [/D]\n\n";

// What --help and --version print after the banner.
inline constexpr std::string_view kFullUsage =
    "Usage: tolvek [/I:TEMPLATE] [/O:OUTPUT] [/C:HANDOFF] [/F] [/A] [/D] [@LISTFILE] [/?]\n"
    "       tolvek --help | --version\n"
    "Fills in the percent macros of a WWIV board's text templates for the caller on line.\n"
    "Start it in the board's main directory. Options may begin with - for /, in either case.\n"
    "\n"
    "  /I:TEMPLATE  the template to expand (default TOLVEK.INP)\n"
    "  /O:OUTPUT    the output to write (default TOLVEK.OUT); /O:- writes standard output\n"
    "  /C:HANDOFF   the hand-off file (default CHAIN.TXT, or CHAIN.nnn for WWIV_INSTANCE nnn)\n"
    "  /F           formatted templates: every occurrence, %SL:>3%, %DATE:yyyy-MM-dd%\n"
    "  /A           WWIV colour codes (Ctrl-C codes, |#N, |NN) shown in the caller's colours\n"
    "  /D           UPLOAD.INP and DOWNLOAD.INP into UPLOAD.MSG and DOWNLOAD.MSG in the g-files\n"
    "               directory\n"
    "  @LISTFILE    every /I:TEMPLATE /O:OUTPUT pair of a list file, one a line\n"
    "  /?           the short usage, exit code 255\n"
    "  --help       this text;  --version  the version\n"
    "\n"
    "Environment:\n"
    "  WWIV_INSTANCE   the node: above 1, the hand-off file is CHAIN.002 and so on\n"
    "  TOLVEK_DRIVE_C  the directory whose free space %C_FREE_...% shows (also D, E, F)\n"
    "\n"
    "Exit codes:\n"
    "  0 done   1 hand-off file   2 CONFIG.DAT, STATUS.DAT or list file   3 USER.LST or a\n"
    "  bad list line   4 template   5 output cannot be opened   6 output not written\n"
    "  7 out of memory   255 /?\n";

// Returns the exit code. The banner and the messages go to `console`; when the screen itself
// goes to standard output (/O:-), the banner is left out and the messages go to `errors`.
int run(std::span<const std::string_view> args, FileSystem& fs, Clock& clock, DiskSpace& disks,
        Console& console, Console& errors);

}  // namespace tolvek
