#include "host/config_json.h"

#include <cstring>
#include <nlohmann/json.hpp>

namespace tolvek {

namespace {
using Json = nlohmann::json;

constexpr std::string_view kDefaultTempdirFormat = "e/%n/temp";

// Texts are cut to the field less its NUL, as the host's conversion cuts them.
void put_text(Record& rec, const Field& f, const Json& value) {
  const std::string& text = value.get_ref<const std::string&>();
  rec.set_text(f, std::string_view(text).substr(0, f.size - 1u));
}

std::string tempdir_format_of(const Json& config) {
  const auto it = config.find("tempdir_format");
  if (it == config.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
    return std::string(kDefaultTempdirFormat);
  return it->get<std::string>();
}

// The 5.x header: "WWIV" and a NUL, the host's version at 6, the configuration's revision at
// 8 and the size of its configrec, 6228, at 12.
void put_header(Record& rec, const Json& header) {
  auto bytes = rec.bytes();
  std::memcpy(bytes.data(), "WWIV", 5);
  const auto version = header.at("written_by_wwiv_num_version").get<std::uint16_t>();
  const auto revision = header.at("config_revision_number").get<std::uint32_t>();
  const std::uint32_t size = 6228;
  for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<std::uint8_t>(version >> (8 * i));
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<std::uint8_t>(revision >> (8 * i));
  for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(size >> (8 * i));
}
}  // namespace

Expected<JsonConfig> config_from_json(std::string_view text) {
  try {
    const Json doc = Json::parse(text);
    const Json& c = doc.at("config");
    JsonConfig out;
    Record& rec = out.syscfg;
    put_header(rec, c.at("header"));
    put_text(rec, field(kConfigrec, "systemname"), c.at("systemname"));
    put_text(rec, field(kConfigrec, "sysopname"), c.at("sysopname"));
    put_text(rec, field(kConfigrec, "systemphone"), c.at("systemphone"));
    put_text(rec, kWwiv5NewUserPassword, c.at("newuserpw"));
    put_text(rec, field(kConfigrec, "msgsdir"), c.at("msgsdir"));
    put_text(rec, field(kConfigrec, "gfilesdir"), c.at("gfilesdir"));
    put_text(rec, field(kConfigrec, "datadir"), c.at("datadir"));
    put_text(rec, field(kConfigrec, "dloadsdir"), c.at("dloadsdir"));
    rec.set_number(field(kConfigrec, "userreclen"), c.at("userreclen").get<std::uint16_t>());
    rec.set_number(field(kConfigrec, "system_wwiv_number"),
                   c.at("wwiv_reg_number").get<std::uint32_t>());
    rec.set_float(field(kConfigrec, "req_ratio"), c.at("req_ratio").get<float>());
    rec.set_float(field(kConfigrec, "post_call_ratio"), c.at("post_call_ratio").get<float>());
    rec.set_number(field(kConfigrec, "newusersl"), c.at("newusersl").get<std::uint8_t>());
    rec.set_number(field(kConfigrec, "newuserdsl"), c.at("newuserdsl").get<std::uint8_t>());
    rec.set_number(field(kConfigrec, "maxusers"), c.at("maxusers").get<std::uint16_t>());
    out.tempdir_format = tempdir_format_of(c);
    return out;
  } catch (const Json::exception& e) {
    return Failure{kExitSystemData, e.what()};
  }
}

std::optional<std::string> tempdir_format_from_json(std::string_view text) {
  const Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  const auto config = doc.find("config");
  if (config == doc.end() || !config->is_object()) return std::nullopt;
  return tempdir_format_of(*config);
}

std::string node_directory(std::string format, std::string_view node) {
  for (std::size_t at = 0; (at = format.find("%n", at)) != std::string::npos; at += node.size())
    format.replace(at, 2, node);
  return format;
}

}  // namespace tolvek
