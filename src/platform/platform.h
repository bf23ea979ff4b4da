// What each platform file supplies to the portable platform code beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvek {

// The directory that stands for drive 1 (C:) to 4 (F:) when no TOLVEK_DRIVE_X names one;
// empty for an unmapped drive.
std::string default_drive_directory(int drive);

// The bytes an unprivileged caller may still write on the volume of `dir`; 0 when unknown.
std::uint64_t free_bytes_in(const std::string& dir);

// Makes standard output take bytes as they are.
void prepare_standard_output();

// Writes some of the bytes to standard output; how many, or 0 or less on failure.
long write_standard_output(const char* data, std::size_t n);

}  // namespace tolvek
