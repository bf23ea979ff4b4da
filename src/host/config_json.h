// The configuration of a WWIV 5 board that keeps it only in config.json: the configrec fields
// that the macros and the run read, placed as the host's own conversion to CONFIG.DAT places
// them (behind the 5.x header, the new-user password at the 5.x offset).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/exit_status.h"
#include "host/records.h"

namespace tolvek {

// The field where 5.x hosts keep the new-user password (4.x boards keep it at offset 0).
inline constexpr const Field& kWwiv5NewUserPassword = field(kConfigrec, "dial_prefix");

struct JsonConfig {
  Record syscfg{kConfigrec};
  std::string tempdir_format;  // "e/%n/temp" where the file gives none
};

// Fails when the text is not JSON, or lacks a key the run needs, or holds one of another type,
// with the parser's own message (the place, the key that is missing).
Expected<JsonConfig> config_from_json(std::string_view text);

// Only the node's temporary directory pattern of a config.json; nullopt when it is not JSON.
std::optional<std::string> tempdir_format_from_json(std::string_view text);

// A node's temporary directory from the pattern: each %n is the node's number.
std::string node_directory(std::string format, std::string_view node);

}  // namespace tolvek
