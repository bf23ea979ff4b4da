#include "host/config_json.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tolvek {

namespace {
using Json = nlohmann::json;

constexpr std::string_view kDefaultTempdirFormat = "e/%n/temp";

// A number that does not fit its field: a configuration that cannot be taken.
struct OutOfRange : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The member `key` as a whole number of type T: an integer in T's range, or a number written
// with a fraction that is whole and in range ("1024.0"). Anything else (1e300, 300.5, -1) would
// be cut or undefined in the conversion.
template <typename T>
T whole(const Json& c, const char* key) {
  const Json& v = c.at(key);
  const auto fits = [](long double x) {
    return x >= static_cast<long double>(std::numeric_limits<T>::min()) &&
           x <= static_cast<long double>(std::numeric_limits<T>::max());
  };
  if (v.is_number_unsigned() && fits(static_cast<long double>(v.get<std::uint64_t>())))
    return static_cast<T>(v.get<std::uint64_t>());
  if (v.is_number_integer() && !v.is_number_unsigned() &&
      fits(static_cast<long double>(v.get<std::int64_t>())))
    return static_cast<T>(v.get<std::int64_t>());
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && fits(d)) return static_cast<T>(d);
  }
  if (!v.is_number()) return v.get<T>();  // the library's own message for a wrong type
  throw OutOfRange(std::string(key) + ": " + v.dump() + " is not a whole number from " +
                   std::to_string(std::numeric_limits<T>::min()) + " to " +
                   std::to_string(std::numeric_limits<T>::max()));
}

// The member `key` as a float: a finite number within a float's range.
float single(const Json& c, const char* key) {
  const Json& v = c.at(key);
  if (!v.is_number()) return v.get<float>();
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
    throw OutOfRange(std::string(key) + ": " + v.dump() + " is no number a float holds");
  return static_cast<float>(d);
}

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
  const auto version = whole<std::uint16_t>(header, "written_by_wwiv_num_version");
  const auto revision = whole<std::uint32_t>(header, "config_revision_number");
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
    rec.set_number(field(kConfigrec, "userreclen"), whole<std::uint16_t>(c, "userreclen"));
    rec.set_number(field(kConfigrec, "system_wwiv_number"),
                   whole<std::uint32_t>(c, "wwiv_reg_number"));
    rec.set_float(field(kConfigrec, "req_ratio"), single(c, "req_ratio"));
    rec.set_float(field(kConfigrec, "post_call_ratio"), single(c, "post_call_ratio"));
    rec.set_number(field(kConfigrec, "newusersl"), whole<std::uint8_t>(c, "newusersl"));
    rec.set_number(field(kConfigrec, "newuserdsl"), whole<std::uint8_t>(c, "newuserdsl"));
    rec.set_number(field(kConfigrec, "maxusers"), whole<std::uint16_t>(c, "maxusers"));
    out.tempdir_format = tempdir_format_of(c);
    return out;
  } catch (const Json::exception& e) {
    return Failure{kExitSystemData, e.what()};
  } catch (const OutOfRange& e) {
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
