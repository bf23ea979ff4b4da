// File names matched as DOS matches them: ASCII letters without regard to case.
#pragma once

#include <optional>
#include <string>

namespace tolvek {

// The name as given when it exists; otherwise, component by component, the directory entry
// whose name equals the component without regard to case (the first in byte order when several
// do). nullopt when some component has no match.
std::optional<std::string> match_existing(const std::string& name);

// The same for a file to be written: its directories must match, and an existing file whose
// name matches is used; otherwise the last component stays as given, to be created.
std::string match_for_output(const std::string& name);

}  // namespace tolvek
