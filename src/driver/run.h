// A whole run: banner, options, host data, and the chosen run mode.
#pragma once

#include <span>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/disk.h"
#include "platform/files.h"

namespace tolvek {

inline constexpr std::string_view kBanner =
    "\r\nTolvek v1.2   \xFA\xFA   Copyright (C) 2026 the tolvek team\n\n";
inline constexpr std::string_view kUsage = "Format: TOLVEK [/I:<InputFN>] [/O:<OutputFN>] [/D]\n\n";

// Returns the exit code. The banner and the messages go to `console`; when the screen itself
// goes to standard output (/O:-), the banner is left out and the messages go to `errors`.
int run(std::span<const std::string_view> args, FileSystem& fs, Clock& clock, DiskSpace& disks,
        Console& console, Console& errors);

}  // namespace tolvek
