// What each platform file supplies to the portable platform code beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"

namespace tolvek {

// The directory that stands for drive 1 (C:) to 4 (F:) when no TOLVEK_DRIVE_X names one;
// empty for an unmapped drive.
std::string default_drive_directory(int drive);

// The bytes an unprivileged caller may still write on the volume of `dir`; 0 when unknown.
std::uint64_t free_bytes_in(const std::string& dir);

// Makes standard output take bytes as they are.
void prepare_standard_output();

// Writes some of the bytes to standard output (or error); how many, or 0 or less on failure.
long write_standard_output(const char* data, std::size_t n);
long write_standard_error(const char* data, std::size_t n);

// Whether standard output (1) or error (2) is a terminal (on WWIV 5's STDIO chains, the host's
// pseudo-terminal).
bool is_terminal(int stream);

// Whether standard output is a terminal that shows ANSI escape sequences and UTF-8, for the
// screen tools: a terminal elsewhere; on Windows, a console, once its virtual-terminal
// processing and its UTF-8 code page are turned on (which this does), or one that cannot.
enum class AnsiTerminal { none, shows, cannot };
AnsiTerminal ansi_terminal();

// After the last of `written` bytes to a terminal: waits until the host has read them.
void wait_for_the_terminal(std::size_t written);

// Standard output as an output file, for the system file systems' open_standard_output().
std::unique_ptr<WriteFile> standard_output_file();

// Makes every signal that would end the run remove the output being made (or put back the one
// rewritten in place) first, then end the run as it would have; a signal the host ignores stays
// ignored. Each program calls it once at its start.
void install_ending_signal_handlers();

// Waits, without using the processor, for `seconds`.
void pause_for(double seconds);

}  // namespace tolvek
