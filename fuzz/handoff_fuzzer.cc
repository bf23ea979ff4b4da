// The hand-off file reader, the instance number and the list-file line parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/listfile.h"
#include "fakes.h"
#include "host/handoff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvek;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto file = memory_file(text, 1 + size % 13);
  const std::optional<Handoff> read = read_handoff(*file);
  if (!read) __builtin_trap();  // a file in memory always reads
  const Handoff& h = *read;
  if (h.curspeed.size() > 79 || h.curspeed.find('\n') != std::string::npos) __builtin_trap();
  if (handoff_name(text).empty()) __builtin_trap();
  const Expected<ListEntry> entry = parse_list_line(text, "L");
  if (entry && entry->fn1.find_first_of(" \r\n") != std::string::npos) __builtin_trap();
  return 0;
}
