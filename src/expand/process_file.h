// One template into one output file.
#pragma once

#include <string>
#include <string_view>

#include "base/exit_status.h"
#include "expand/engine.h"
#include "platform/files.h"

namespace tolvek {

// The output name that stands for standard output.
inline constexpr std::string_view kStandardOutputName = "-";

// Copies the template to the output, expanding every piece that holds a '%'. Returns false when
// the output could not be written completely.
bool expand_text(ReadFile& in, WriteFile& out, Expander& expander);

// Opens the template and then the output (so a missing template leaves the output alone),
// expands, and closes both; an output that could not be written completely is discarded. The
// failure names the file and carries the exit code.
Failure process_file(const std::string& infn, const std::string& outfn, Expander& expander,
                     FileSystem& fs);

}  // namespace tolvek
