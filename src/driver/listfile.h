// List-file mode: one template/output pair per line, such as "/I:WELCOME.INP /O:WELCOME.OUT".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit_status.h"
#include "expand/process_file.h"
#include "platform/files.h"

namespace tolvek {

struct ListEntry {
  std::string fn;   // template
  std::string fn1;  // output
};

// The longest list-file line, line feed included: room for two names of the longest path a
// system takes (4096 bytes) and then some. A longer line is an error in the list file.
inline constexpr std::size_t kListLineLimit = 16 * 1024;

// Cuts the two names out of one line (line feed included, if it has one), both upper-cased.
// The first three characters go whatever they are; the template name ends at a blank or comma,
// the output name, after "/O:" (or else "-O:"), at a blank, carriage return or line feed. A line
// without them is an error in the list `listname`.
Expected<ListEntry> parse_list_line(std::string_view line, std::string_view listname);

// A list file as the run found it: its pairs up to the first line that is no pair, and the
// failure that line ends the run with once the pairs before it have run (none when the list
// ends cleanly).
struct ListFile {
  std::string name;
  std::vector<ListEntry> entries;
  Failure ends_with;
  // Whether a pair writes to standard output ("-"), which then holds the screens alone.
  bool writes_standard_output() const;
};

// Reads the whole list before anything is expanded or printed; a failure when it cannot be
// opened.
Expected<ListFile> read_list(const std::string& listname, FileSystem& fs);

// Expands the pairs in order, then ends with the list's own failure, if any.
Failure run_list(const ListFile& list, Expander& expander, FileSystem& fs,
                 const StageFor& stage = {});

}  // namespace tolvek
