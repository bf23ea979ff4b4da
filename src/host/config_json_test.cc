/*
 * Feeds the configuration reader texts derived from one valid document. config() supplies each
 * required key, and the tests append members to it or replace a piece found by its exact spelling,
 * so a change of spacing or values in that literal breaks the searches. The checks cover where
 * fields land in the record, how long texts are cut and which inputs are refused.
 */
#include "host/config_json.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tolvek {
namespace {

// The members go in just before the closing braces, so they must be empty or start with a comma.
std::string config(const std::string& members) {
  return R"({"version": 1, "config": {"header": {"written_by_wwiv_num_version": 520,
    "config_revision_number": 6}, "systemname": "Board", "sysopname": "Op",
    "systemphone": "555-123-4567", "newuserpw": "NUPASS", "msgsdir": "msgs/",
    "gfilesdir": "gfiles", "datadir": "data", "dloadsdir": "dloads", "userreclen": 1024,
    "wwiv_reg_number": 4000000000, "req_ratio": 0.5, "post_call_ratio": 0.25,
    "newusersl": 10, "newuserdsl": 0, "maxusers": 500)" +
         members + "}}";
}

TEST(ConfigJson, FieldsWhereTheHostsConversionPutsThem) {
  const Expected<JsonConfig> c = config_from_json(config(R"(, "tempdir_format": "t/%n")"));
  ASSERT_TRUE(c);
  const Record& r = c->syscfg;
  EXPECT_EQ(r.text(field(kConfigrec, "systemname")), "Board");
  EXPECT_EQ(r.text(kWwiv5NewUserPassword), "NUPASS");
  EXPECT_EQ(r.text(field(kConfigrec, "newuserpw")), "WWIV");  // the 5.x header
  // The header's numbers are stored low byte first: 520 is 8 at offset 6 and 2 at offset 7.
  EXPECT_EQ(r.bytes()[6] | r.bytes()[7] << 8, 520);
  EXPECT_EQ(r.bytes()[12] | r.bytes()[13] << 8, 6228);
  // The conversion leaves this field unset; the directory pattern travels in tempdir_format
  // instead.
  EXPECT_EQ(r.text(field(kConfigrec, "tempdir")), "");
  EXPECT_EQ(r.signed_value(field(kConfigrec, "userreclen")), 1024);
  // This number is above the signed 32-bit maximum, so it shows that the field is taken as
  // unsigned.
  EXPECT_EQ(r.unsigned_value(field(kConfigrec, "system_wwiv_number")), 4000000000u);
  EXPECT_EQ(r.float_value(field(kConfigrec, "req_ratio")), 0.5f);
  EXPECT_EQ(r.float_value(field(kConfigrec, "post_call_ratio")), 0.25f);  // %PC_RATIO%
  EXPECT_EQ(r.unsigned_value(field(kConfigrec, "maxusers")), 500u);
  EXPECT_EQ(c->tempdir_format, "t/%n");
  EXPECT_EQ(config_from_json(config(""))->tempdir_format, "e/%n/temp");
  // An empty pattern is no pattern.
  EXPECT_EQ(config_from_json(config(R"(, "tempdir_format": "")"))->tempdir_format, "e/%n/temp");
  EXPECT_EQ(tempdir_format_from_json(config(R"(, "tempdir_format": "")")), "e/%n/temp");
}

TEST(ConfigJson, TextsAreCutToTheFieldLessItsNul) {
  const std::string long_name(80, 'x');
  std::string text = config("");
  // 7 is the length of "Board" with its two quotes.
  text.replace(text.find("\"Board\""), 7, "\"" + long_name + "\"");
  const Expected<JsonConfig> c = config_from_json(text);
  ASSERT_TRUE(c);
  // put_text keeps one byte less than the field's size, here 50 of 51.
  EXPECT_EQ(c->syscfg.text(field(kConfigrec, "systemname")), std::string(50, 'x'));
}

TEST(ConfigJson, WhatIsNotAConfiguration) {
  std::string no_datadir = config("");
  // The trailing comma goes too, so the text stays valid JSON and fails for the missing key, not
  // for its syntax.
  no_datadir.erase(no_datadir.find("\"datadir\""), std::string("\"datadir\": \"data\",").size());
  std::string text_as_number = config("");
  // An unquoted 42 is still valid JSON, but get_ref to a string throws on it, and that becomes the
  // Failure.
  text_as_number.replace(text_as_number.find("\"Board\""), 7, "42");
  const std::string cases[] = {
      "", "{", "[]", "{\"config\": 1}", no_datadir, text_as_number, config("").substr(0, 100)};
  for (const std::string& c : cases) EXPECT_FALSE(config_from_json(c)) << c;
  // The reason names the key that is missing.
  EXPECT_NE(config_from_json(no_datadir).error().message.find("datadir"), std::string::npos);
  // Numbers that do not fit their field, or are not whole where it is: never cut or converted
  // out of range.
  const std::pair<std::string, std::string> numbers[] = {
      {"\"userreclen\": 1024", "\"userreclen\": 1e300"},
      {"\"userreclen\": 1024", "\"userreclen\": 1024.9"},
      {"\"userreclen\": 1024", "\"userreclen\": 70000"},
      {"\"userreclen\": 1024", "\"userreclen\": -1"},
      {"\"newusersl\": 10", "\"newusersl\": 300.5"},
      {"\"newusersl\": 10", "\"newusersl\": 256"},
      {"\"req_ratio\": 0.5", "\"req_ratio\": 1e300"},
      {"\"wwiv_reg_number\": 4000000000", "\"wwiv_reg_number\": 4294967296"},
  };
  for (const auto& [good, bad] : numbers) {
    std::string text = config("");
    // Each first text of a pair must occur in config() as spelled, or find gives npos and replace
    // throws.
    text.replace(text.find(good), good.size(), bad);
    const Expected<JsonConfig> c = config_from_json(text);
    ASSERT_FALSE(c) << bad;
    // Takes the key from between the first two quotes of the replacement, so "userreclen": 70000
    // requires userreclen in the message.
    EXPECT_NE(c.error().message.find(bad.substr(1, bad.find('"', 1) - 1)), std::string::npos)
        << c.error().message;
  }
  std::string whole_float = config("");
  // The parser holds 1024.0 as a floating number, which whole() accepts because it has no fraction
  // and is in range. 18 is the length of the replaced text.
  whole_float.replace(whole_float.find("\"userreclen\": 1024"), 18, "\"userreclen\": 1024.0");
  ASSERT_TRUE(config_from_json(whole_float));
  EXPECT_EQ(config_from_json(whole_float)->syscfg.signed_value(field(kConfigrec, "userreclen")),
            1024);
  EXPECT_FALSE(tempdir_format_from_json("not json"));
}

}  // namespace
}  // namespace tolvek
