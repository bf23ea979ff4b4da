// One template into one output file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/exit_status.h"
#include "expand/engine.h"
#include "io/sink.h"
#include "platform/files.h"

namespace tolvek {

// The output name that stands for standard output.
inline constexpr std::string_view kStandardOutputName = "-";

// How a template's expansion ended: every byte read and written, or the template could not be
// read to its end, or the output not written completely.
enum class Expansion { done, read_failed, write_failed };

// Copies the template to the output, expanding every piece that holds a '%'.
Expansion expand_text(ReadFile& in, Sink& out, Expander& expander);

// What stands between the engine and an output: the stage made for the output (which writes
// into it and closes it), or, where there is none, the output itself.
using StageFor = std::function<std::unique_ptr<Sink>(WriteFile& output)>;

// Opens the template and then the output (so a missing template leaves the output alone),
// expands, and closes both; an output that could not be written completely, or whose template
// could not be read to its end, is discarded. The failure names the file and carries the exit
// code.
Failure process_file(const std::string& infn, const std::string& outfn, Expander& expander,
                     FileSystem& fs, const StageFor& stage = {});

}  // namespace tolvek
