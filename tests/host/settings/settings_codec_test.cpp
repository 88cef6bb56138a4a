/*
 * Pins the settings file format. encode_settings gives the exact text, settings_to_json gives the
 * same members as a Json value, and decode_settings reads the text back or refuses it with a
 * reason. kFormatCases is shared by the three encoding tests, so a change to the format means
 * updating one expected string. kDecodeCases lists inputs that must or must not decode, covering
 * the type and range of each member.
 */
#include "host/settings/settings_codec.hpp"

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

// One named record with the exact text it must encode to.
struct FormatCase {
  const char* name;
  NativeSettings record;
  const char* expected;
};

// The record a first start writes: only auto_start_enabled is set.
NativeSettings firstStart() {
  NativeSettings r;
  r.auto_start_enabled = true;
  return r;
}

// Sets every member, using text that needs escapes, app_settings keys out of order and nested, and
// an IP with spaces that must be kept as is.
NativeSettings everything() {
  NativeSettings r;
  r.default_printer = "EPSON TM-T20 \"Caisse\" é";
  r.print_mode = PrintMode::Html;
  r.auto_start_enabled = false;
  r.app_settings = Json{{"zeta", {1, 2.5, "x"}},
                        {"alpha", Json::object()},
                        {"nested", {{"list", Json::array()}, {"b", nullptr}}},
                        {"line", "a\nb\tc\u0001"}};
  r.ethernet_printer = EthernetPrinterConfig{true, " 192.168.1.50 ", 9100};
  return r;
}

// An ethernet_printer that is present with every field unset encodes as an object of nulls rather
// than as null.
NativeSettings ethernetNeverSaved() {
  NativeSettings r;
  r.ethernet_printer = EthernetPrinterConfig{};
  r.app_settings = Json::object();
  return r;
}

// Encoding uses a two-space indent, members in a fixed order, app_settings keys sorted (alpha,
// line, nested, zeta), and print_mode raw when left at its default.
const FormatCase kFormatCases[] = {
    {"defaults", NativeSettings{},
     "{\n"
     "  \"default_printer\": null,\n"
     "  \"print_mode\": \"raw\",\n"
     "  \"auto_start_enabled\": null,\n"
     "  \"app_settings\": null,\n"
     "  \"ethernet_printer\": null\n"
     "}"},
    {"first start", firstStart(),
     "{\n"
     "  \"default_printer\": null,\n"
     "  \"print_mode\": \"raw\",\n"
     "  \"auto_start_enabled\": true,\n"
     "  \"app_settings\": null,\n"
     "  \"ethernet_printer\": null\n"
     "}"},
    {"ethernet never saved, empty app object", ethernetNeverSaved(),
     "{\n"
     "  \"default_printer\": null,\n"
     "  \"print_mode\": \"raw\",\n"
     "  \"auto_start_enabled\": null,\n"
     "  \"app_settings\": {},\n"
     "  \"ethernet_printer\": {\n"
     "    \"enabled\": null,\n"
     "    \"ip\": null,\n"
     "    \"port\": null\n"
     "  }\n"
     "}"},
    {"every member, nested levels and escapes", everything(),
     "{\n"
     "  \"default_printer\": \"EPSON TM-T20 \\\"Caisse\\\" é\",\n"
     "  \"print_mode\": \"html\",\n"
     "  \"auto_start_enabled\": false,\n"
     "  \"app_settings\": {\n"
     "    \"alpha\": {},\n"
     "    \"line\": \"a\\nb\\tc\\u0001\",\n"
     "    \"nested\": {\n"
     "      \"b\": null,\n"
     "      \"list\": []\n"
     "    },\n"
     "    \"zeta\": [\n"
     "      1,\n"
     "      2.5,\n"
     "      \"x\"\n"
     "    ]\n"
     "  },\n"
     "  \"ethernet_printer\": {\n"
     "    \"enabled\": true,\n"
     "    \"ip\": \" 192.168.1.50 \",\n"
     "    \"port\": 9100\n"
     "  }\n"
     "}"},
};

TEST(SettingsFormat, RecordsEncodeToTheExactFileText) {
  for (const auto& c : kFormatCases) {
    EXPECT_EQ(encode_settings(c.record), c.expected) << c.name;
  }
}

// Comparing with the parsed expected text checks members and values, not layout.
TEST(SettingsFormat, CommandResultKeepsTheSameMembersAsTheFile) {
  for (const auto& c : kFormatCases) {
    EXPECT_EQ(settings_to_json(c.record), Json::parse(c.expected)) << c.name;
  }
}

TEST(SettingsFormat, EncodedTextDecodesBackToTheSameRecord) {
  for (const auto& c : kFormatCases) {
    // Decoding the encoded text and encoding it again must give the same string, so nothing is
    // lost on a round trip.
    auto back = decode_settings(Json::parse(encode_settings(c.record)));
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(encode_settings(*back), c.expected) << c.name;
  }
}

TEST(SettingsFormat, TextThatIsNotUtf8CannotBeEncoded) {
  NativeSettings r;
  // The JSON library throws when dumping a string that is not UTF-8, and encode_settings lets that
  // exception through.
  r.default_printer = std::string("bad \xC3(");
  EXPECT_THROW(encode_settings(r), Json::exception);
}

struct DecodeCase {
  const char* json;
  bool decodes;
};

// Only print_mode is required, and it must be exactly "raw" or "html". Other members may be absent
// or null, unknown members are ignored, and app_settings may be any JSON. ethernet_printer must be
// an object with typed fields and an integer port from 0 to 65535.
const DecodeCase kDecodeCases[] = {
    {R"({"print_mode":"raw"})", true},
    {R"({"print_mode":"html","default_printer":null,"auto_start_enabled":null,)"
     R"("app_settings":null,"ethernet_printer":null,"unknown":[1]})",
     true},
    {R"({"print_mode":"raw","ethernet_printer":{}})", true},
    {R"({"print_mode":"raw","ethernet_printer":{"port":65535,"extra":1}})", true},
    {R"({"print_mode":"raw","app_settings":[1,"two"]})", true},
    {R"({})", false},
    {R"({"print_mode":null})", false},
    {R"({"print_mode":"RAW"})", false},
    {R"({"print_mode":"Html"})", false},
    {R"({"print_mode":" raw"})", false},
    {R"({"print_mode":1})", false},
    {R"([{"print_mode":"raw"}])", false},
    {R"("raw")", false},
    {R"({"print_mode":"raw","default_printer":5})", false},
    {R"({"print_mode":"raw","auto_start_enabled":"true"})", false},
    {R"({"print_mode":"raw","ethernet_printer":[true,"10.0.0.2",9100]})", false},
    {R"({"print_mode":"raw","ethernet_printer":{"enabled":1}})", false},
    {R"({"print_mode":"raw","ethernet_printer":{"ip":192}})", false},
    {R"({"print_mode":"raw","ethernet_printer":{"port":65536}})", false},
    {R"({"print_mode":"raw","ethernet_printer":{"port":-1}})", false},
    {R"({"print_mode":"raw","ethernet_printer":{"port":9100.5}})", false},
};

TEST(SettingsDecoding, FollowsTheFileRules) {
  for (const auto& c : kDecodeCases) {
    std::string why;
    auto record = decode_settings(Json::parse(c.json), &why);
    EXPECT_EQ(record.has_value(), c.decodes) << c.json;
    // A refusal sets why and a success leaves it empty, in every case here.
    EXPECT_EQ(why.empty(), c.decodes) << c.json << " → " << why;
  }
}

TEST(SettingsDecoding, AbsentAndNullBothMeanNoneAndValuesAreKept) {
  auto empty = decode_settings(Json::parse(R"({"print_mode":"html","default_printer":null})"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->print_mode, PrintMode::Html);
  EXPECT_FALSE(empty->default_printer);
  EXPECT_FALSE(empty->auto_start_enabled);
  // A missing app_settings decodes as JSON null, not as an empty object.
  EXPECT_TRUE(empty->app_settings.is_null());
  EXPECT_FALSE(empty->ethernet_printer);

  auto full = decode_settings(Json::parse(
      R"({"print_mode":"raw","default_printer":"  Caisse ","auto_start_enabled":false,)"
      R"("app_settings":{"k":1},"ethernet_printer":{"enabled":false,"ip":"10.0.0.9","port":0}})"));
  ASSERT_TRUE(full);
  // Strings are kept untrimmed, and a port of 0 is accepted.
  EXPECT_EQ(full->default_printer, "  Caisse ");
  EXPECT_EQ(full->auto_start_enabled, false);
  EXPECT_EQ(full->app_settings, Json({{"k", 1}}));
  ASSERT_TRUE(full->ethernet_printer);
  EXPECT_EQ(full->ethernet_printer->enabled, false);
  EXPECT_EQ(full->ethernet_printer->ip, "10.0.0.9");
  EXPECT_EQ(full->ethernet_printer->port, 0);
}

TEST(EthernetPrinterJson, NullFieldsRoundTrip) {
  // Unset fields are written as null rather than left out.
  EXPECT_EQ(ethernet_printer_to_json(EthernetPrinterConfig{}).dump(),
            R"({"enabled":null,"ip":null,"port":null})");
  // Missing and null fields both decode as unset.
  auto partial = decode_ethernet_printer(Json::parse(R"({"enabled":true,"ip":null})"));
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->enabled, true);
  EXPECT_FALSE(partial->ip);
  EXPECT_FALSE(partial->port);
  std::string why;
  // A value that is not an object is refused with a reason.
  EXPECT_FALSE(decode_ethernet_printer(Json("10.0.0.2"), &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace velmora::host
