/*
 * Gathers the node number, the computer type names and one security level's limits into a
 * ScreenData, starting from its defaults and overwriting what a source supplies. The INI and JSON
 * parsers work on text already in memory, while read_screen_data fetches that text and picks the
 * sources. Limits come from sl.json first and from the binary config record when that yields
 * nothing, so the JSON parser must leave its target untouched when it returns false.
 */
#include "host/screen_data.h"

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "host/handoff.h"
#include "host/read_data.h"

namespace tolvek {

std::vector<std::string> computer_types_from_ini(std::string_view ini) {
  std::vector<std::string> types;
  bool in_section = false;
  while (!ini.empty()) {
    const std::size_t nl = ini.find('\n');
    std::string_view line = ini.substr(0, nl);
    // Without a final line feed the whole rest is dropped, which ends the loop.
    ini.remove_prefix(nl == std::string_view::npos ? ini.size() : nl + 1);
    line = trim(line.substr(0, line.find(';')));  // a ';' starts a comment
    if (line.empty()) continue;
    if (line.front() == '[') {
      // Every header line sets this anew, so another section's header ends the entries and a
      // repeated [CTYPES] resumes them.
      in_section = equal_ignoring_case(line, "[CTYPES]");
      continue;
    }
    if (!in_section) continue;
    const std::size_t eq = line.find('=');
    const std::string_view key = trim(line.substr(0, eq));
    constexpr std::string_view kKey = "COMP_TYPE[";
    // The key must hold at least one character between the brackets: COMP_TYPE[1] is 12 long and
    // passes, COMP_TYPE[] is 11 and is skipped.
    if (eq == std::string_view::npos || key.size() <= kKey.size() + 1 || key.back() != ']' ||
        !equal_ignoring_case(key.substr(0, kKey.size()), kKey))
      continue;
    const std::string_view digits = key.substr(kKey.size(), key.size() - kKey.size() - 1);
    // Three digits at most keep the index to 999, which bounds the resize below however odd the
    // file is.
    if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    const std::size_t n = static_cast<std::size_t>(decimal16(digits));
    // Entries may come in any order: COMP_TYPE[3] alone gives four elements, 0 to 2 empty. A
    // repeated index keeps the last value.
    if (types.size() <= n) types.resize(n + 1);
    types[n] = std::string(trim(line.substr(eq + 1)));
  }
  return types;
}

bool sl_limits_from_json(std::string_view json, unsigned sl, ScreenData& into) {
  // With exceptions turned off, malformed text gives a discarded value instead of a throw.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("sl") || !doc["sl"].is_array())
    return false;
  for (const nlohmann::json& entry : doc["sl"]) {
    // The type tests come before each get, which would throw on a mismatch. The first entry that
    // passes them all wins.
    if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_number_unsigned() ||
        entry["key"].get<std::uint64_t>() != sl || !entry.contains("value") ||
        !entry["value"].is_object())
      continue;
    const nlohmann::json& v = entry["value"];
    // A limit that is absent, negative or not an integer counts as 0.
    const auto number = [&v](const char* key) -> std::uint64_t {
      return v.contains(key) && v[key].is_number_unsigned() ? v[key].get<std::uint64_t>() : 0;
    };
    into.time_per_day = static_cast<std::uint16_t>(number("time_per_day"));
    into.time_per_logon = static_cast<std::uint16_t>(number("time_per_logon"));
    into.ability = static_cast<std::uint32_t>(number("ability"));
    return true;
  }
  return false;
}

ScreenData read_screen_data(const HostData& host, FileSystem* fs) {
  ScreenData data;
  if (const std::optional<std::string> instance = fs ? fs->env("WWIV_INSTANCE") : std::nullopt) {
    const int node = decimal16(*instance);
    // Zero or less keeps the default node 1.
    if (node > 0) data.node = node;
  }
  if (const std::optional<std::string> ini = fs ? read_board_text("wwiv.ini", *fs) : std::nullopt)
    data.computer_types = computer_types_from_ini(*ini);
  const unsigned sl = host.thisuser.unsigned_value(field(kUserrec, "sl"));
  const std::string datadir(host.syscfg.text(field(kConfigrec, "datadir")));
  const std::optional<std::string> json =
      host.wwiv5 && fs ? read_board_text(join_dir(datadir, "sl.json"), *fs) : std::nullopt;
  // A WWIV 5 board also lands here when sl.json is unreadable or lacks this level.
  if (!json || !sl_limits_from_json(*json, sl, data)) {
    const Field& table = field(kConfigrec, "sl");
    const std::span<const std::uint8_t> image = host.syscfg.bytes();
    // The table is indexed by level: level 10 starts ten record sizes past the table's offset. An
    // image too short for that record leaves the limits at 0.
    const std::size_t at = table.offset + sl * kSlrec.size;
    if (at + kSlrec.size <= image.size()) {
      const Record limits(kSlrec, image.subspan(at, kSlrec.size));
      data.time_per_day =
          static_cast<std::uint16_t>(limits.unsigned_value(field(kSlrec, "time_per_day")));
      data.time_per_logon =
          static_cast<std::uint16_t>(limits.unsigned_value(field(kSlrec, "time_per_logon")));
      data.ability = limits.unsigned_value(field(kSlrec, "ability"));
    }
  }
  return data;
}

}  // namespace tolvek
