/*
 * Exercises the settings commands through the command table. Each test dispatches a named command
 * with JSON arguments through the fixture's call, then checks the reply, the in-memory record
 * behind state.settings, the file at settingsPath and, where auto-start is involved, the counters
 * of a fake registration. SetUp registers the commands with a factory that always hands back the
 * same shared fake, so enable and disable counts add up across calls within one test. Several
 * tests poison the settings lock or block the write path first, to show which failures happen
 * before the lock is taken, which happen after it, and which leave the change in memory.
 */
#include "host/settings/settings_commands.hpp"

#include <gtest/gtest.h>

#include "host/settings/settings_store.hpp"
#include "tests/host/settings/settings_fixture.hpp"

namespace velmora::host {
namespace {

using testing_support::FakeAutoStart;
using testing_support::HostFixture;
using testing_support::poison;

// Adds one fake auto-start registration to the host fixture; tests set its errors or stored value
// before dispatching, and read its counters afterwards.
struct SettingsCommandsTest : HostFixture {
  std::shared_ptr<FakeAutoStart> registration = std::make_shared<FakeAutoStart>();
  void SetUp() override {
    // The lambda captures this and returns the current registration pointer each time it is
    // invoked, so a registration replaced or altered by a test is what the commands see.
    register_settings_commands(table, [this] { return registration; });
  }
  // Copies the record out under the lock and releases it at once, so a test can inspect it without
  // holding the lock across later command calls.
  NativeSettings memory() { return *state.settings.lock(); }
};

// Every known field is filled, plus one unknown key that set_settings is expected to drop;
// auto_start_enabled is null, meaning no decision about startup registration.
Json fullSettings() {
  return Json::parse(R"({
    "default_printer": "Caisse",
    "print_mode": "html",
    "auto_start_enabled": null,
    "app_settings": {"storeName": "Café Atlas", "taxRate": 0.2, "tables": [1, 2]},
    "ethernet_printer": {"enabled": true, "ip": "8.8.8.8", "port": 80},
    "unknown_key": "ignored"
  })");
}

// Checks only that each name is present in the table, not what the commands do.
TEST_F(SettingsCommandsTest, AllSevenCommandsAreRegistered) {
  for (const char* name : {"get_settings", "set_settings", "set_default_printer", "set_print_mode",
                           "get_app_version", "get_auto_start_enabled", "set_auto_start_enabled"}) {
    EXPECT_TRUE(table.has(name)) << name;
  }
}

// The lock is poisoned first, so a successful reply shows the version command never touches the
// settings lock; both an empty object and an unrelated argument give the same fixed text.
TEST_F(SettingsCommandsTest, AppVersionIsFixedAndIgnoresArgumentsAndLocks) {
  poison(state.settings);
  for (const Json& args : {Json::object(), Json{{"anything", 1}}}) {
    const auto reply = call("get_app_version", args);
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.value, "2.3.0");
  }
}

// The reply, a later get_settings and the file must all agree, and the unknown key must be gone
// from each.
TEST_F(SettingsCommandsTest, SetSettingsReplacesTheRecordStoresItAndAnswersWithIt) {
  const auto reply = call("set_settings", Json{{"settings", fullSettings()}});
  ASSERT_TRUE(reply.ok) << reply.error();
  // Stored as given: the address and port checks belong to the Ethernet commands.
  const Json expected = Json::parse(R"({
    "default_printer": "Caisse",
    "print_mode": "html",
    "auto_start_enabled": null,
    "app_settings": {"storeName": "Café Atlas", "taxRate": 0.2, "tables": [1, 2]},
    "ethernet_printer": {"enabled": true, "ip": "8.8.8.8", "port": 80}
  })");
  EXPECT_EQ(reply.value, expected);
  EXPECT_EQ(call("get_settings").value, expected);
  // The file is compared with a fresh encoding of the decoded expected record, so the stored text
  // follows encode_settings's layout rather than the input's formatting.
  EXPECT_EQ(file(), encode_settings(*decode_settings(expected)));
  // auto_start_enabled null leaves the registration alone.
  EXPECT_EQ(registration->enables + registration->disables, 0);
}

// Each decided value calls the registration exactly once: true calls enable and false calls
// disable.
TEST_F(SettingsCommandsTest, SetSettingsAppliesADecidedAutoStartPreference) {
  Json settings = fullSettings();
  settings["auto_start_enabled"] = true;
  ASSERT_TRUE(call("set_settings", {{"settings", settings}}).ok);
  EXPECT_EQ(registration->enables, 1);
  settings["auto_start_enabled"] = false;
  ASSERT_TRUE(call("set_settings", {{"settings", settings}}).ok);
  EXPECT_EQ(registration->disables, 1);

  // A registration failure is logged; the settings were saved, so the command succeeds.
  registration->enableError = platform::AutoStartError{platform::AutoStartStep::Register,
                                                       "Permission denied (os error 13)"};
  // The registration now fails on enable, but the record was already saved, so the reply and
  // memory still hold true.
  settings["auto_start_enabled"] = true;
  const auto reply = call("set_settings", {{"settings", settings}});
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value["auto_start_enabled"], true);
  EXPECT_EQ(memory().auto_start_enabled, true);
  // The single log line joins the command name, the requested state, the text for the Register
  // step and the system message.
  EXPECT_EQ(logMessages(), std::vector<std::string>{
                               "autostart warning: set_settings persisted but startup registration "
                               "update failed (enabled=true): Unable to register startup entry: "
                               "Permission denied (os error 13)"});
}

// Covers a missing settings key, null, a string, a record without print_mode, an upper-case mode
// that set_print_mode would accept but record decoding refuses, and a port of 70000.
TEST_F(SettingsCommandsTest, SetSettingsRejectsARecordThatBreaksTheDecodingRules) {
  Json noMode = fullSettings();
  noMode.erase("print_mode");
  Json capitals = fullSettings();
  capitals["print_mode"] = "RAW";
  Json badPort = fullSettings();
  badPort["ethernet_printer"]["port"] = 70000;
  const Json cases[] = {Json::object(),
                        Json{{"settings", nullptr}},
                        Json{{"settings", "raw"}},
                        Json{{"settings", noMode}},
                        Json{{"settings", capitals}},
                        Json{{"settings", badPort}}};
  for (const Json& args : cases) {
    const auto reply = call("set_settings", args);
    ASSERT_FALSE(reply.ok) << args.dump();
    // Every refusal names both the argument and the command, so a caller can tell which input
    // failed.
    EXPECT_NE(reply.error().find("`settings`"), std::string::npos) << reply.error();
    EXPECT_NE(reply.error().find("set_settings"), std::string::npos) << reply.error();
  }
  // Nothing was applied: memory still encodes like a default record and no settings file was
  // created.
  EXPECT_EQ(encode_settings(memory()), encode_settings(NativeSettings{}));
  EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

// One case for set_default_printer: stored is the expected name after trimming, with nullopt
// meaning the printer is cleared; error is non-null only when the input must be refused.
struct PrinterCase {
  std::string input;
  std::optional<std::string> stored;  // when accepted
  const char* error;                  // when refused
};

TEST_F(SettingsCommandsTest, SetDefaultPrinterTrimsValidatesOrClears) {
  // Unicode spaces such as the ideographic and no-break spaces trim away, so an all-space name
  // clears like an empty one; 180 characters is accepted and 181 refused; a C0 control byte and
  // the C1 next-line character are both refused.
  const PrinterCase cases[] = {
      {"  EPSON TM-T20  ", "EPSON TM-T20", nullptr},
      {"", std::nullopt, nullptr},
      {" \t\u3000\u00a0", std::nullopt, nullptr},
      {"Caisse é", "Caisse é", nullptr},
      {std::string(180, 'p'), std::string(180, 'p'), nullptr},
      {std::string(181, 'p'), {}, "Printer name is too long."},
      {"bad\x01name", {}, "Printer name contains invalid characters."},
      {"bad\u0085name", {}, "Printer name contains invalid characters."},
  };
  for (const auto& c : cases) {
    {
      // Each case starts from a known name so a refusal can be shown to leave it unchanged and an
      // accepted empty name to clear it; the inner block releases the lock before the command
      // runs.
      auto settings = state.settings.lock();
      settings->default_printer = "previous";
    }
    const auto reply = call("set_default_printer", {{"printerName", c.input}});
    if (c.error) {
      EXPECT_EQ(reply.error(), c.error) << c.input;
      EXPECT_EQ(memory().default_printer, "previous") << c.input;
    } else {
      ASSERT_TRUE(reply.ok) << c.input << ": " << reply.error();
      EXPECT_TRUE(reply.value.is_null());
      EXPECT_EQ(memory().default_printer, c.stored) << c.input;
      // Reloading from disk shows each accepted change was persisted, not only applied in memory.
      EXPECT_EQ(load_settings(settingsPath).default_printer, c.stored) << c.input;
    }
  }
}

TEST_F(SettingsCommandsTest, SetPrintModeAcceptsRawOrHtmlInAnyCaseAndSpacing) {
  struct Case {
    const char* input;
    std::optional<PrintMode> mode;
  };
  // Surrounding Unicode spaces are trimmed and ASCII case is ignored, but an inner space, an empty
  // string, an unknown word and full-width letters are all refused with the same text.
  const Case cases[] = {
      {" RAW ", PrintMode::Raw},
      {"Html", PrintMode::Html},
      {"\u00a0html\u2003", PrintMode::Html},
      {"raw", PrintMode::Raw},
      {"text", std::nullopt},
      {"", std::nullopt},
      {"r aw", std::nullopt},
      {"\uFF32\uFF21\uFF37", std::nullopt},  // full-width
  };
  for (const auto& c : cases) {
    const auto reply = call("set_print_mode", {{"printMode", c.input}});
    if (c.mode) {
      ASSERT_TRUE(reply.ok) << c.input << ": " << reply.error();
      EXPECT_TRUE(reply.value.is_null());
      EXPECT_EQ(memory().print_mode, *c.mode) << c.input;
      EXPECT_EQ(load_settings(settingsPath).print_mode, *c.mode) << c.input;
    } else {
      EXPECT_EQ(reply.error(), "Invalid print mode. Use raw or html.") << c.input;
    }
  }
  // Mixed-case input is stored in its lower-case form, which the file text confirms.
  ASSERT_TRUE(call("set_print_mode", {{"printMode", " RAW "}}).ok);
  EXPECT_NE(file().find("\"print_mode\": \"raw\""), std::string::npos);
}

// Each case is a missing, null or wrongly typed argument; none may reach the registration or write
// a file.
TEST_F(SettingsCommandsTest, MissingOrIllTypedArgumentsRunNoBody) {
  const std::pair<const char*, Json> cases[] = {
      {"set_default_printer", Json::object()},
      {"set_default_printer", Json{{"printerName", 12}}},
      {"set_print_mode", Json{{"printMode", nullptr}}},
      {"set_auto_start_enabled", Json{{"enabled", "true"}}},
      {"set_auto_start_enabled", Json::object()},
  };
  for (const auto& [name, args] : cases) {
    const auto reply = call(name, args);
    ASSERT_FALSE(reply.ok) << name;
    // The argument error names the command that was called.
    EXPECT_NE(reply.error().find(name), std::string::npos) << reply.error();
  }
  EXPECT_EQ(registration->enables + registration->disables, 0);
  EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

// With the lock poisoned, the two reading commands reply with one fixed text and the four writing
// commands with another.
TEST_F(SettingsCommandsTest, APoisonedLockFailsReadsAndWritesWithTheirTexts) {
  // A registered value is present so the disable in the last case has something to remove.
  registration->value = "\"/opt/velmora/velmora-pos\"";
  poison(state.settings);
  const std::string read = "Unable to read settings right now.";
  const std::string update = "Unable to update settings right now.";
  ASSERT_EQ(read.size(), 34u);
  ASSERT_EQ(update.size(), 36u);
  const std::tuple<const char*, Json, std::string> cases[] = {
      {"get_settings", Json::object(), read},
      {"get_auto_start_enabled", Json::object(), read},
      {"set_settings", Json{{"settings", fullSettings()}}, update},
      {"set_default_printer", Json{{"printerName", "Caisse"}}, update},
      {"set_print_mode", Json{{"printMode", "html"}}, update},
      {"set_auto_start_enabled", Json{{"enabled", false}}, update},
  };
  // Each command's own error text is compared exactly.
  for (const auto& [name, args, error] : cases) {
    EXPECT_EQ(call(name, args).error(), error) << name;
  }
  // The registration changes before the lock is taken, as documented.
  EXPECT_EQ(registration->disables, 1);
  // A bad print mode is refused before the lock is even looked at.
  EXPECT_EQ(call("set_print_mode", {{"printMode", "pdf"}}).error(),
            "Invalid print mode. Use raw or html.");
  // No case wrote a file, including set_auto_start_enabled, which changed the registration before
  // failing on the lock.
  EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

// A regular file stands where the settings folder must be created, so every write fails at the
// folder step while memory still changes.
TEST_F(SettingsCommandsTest, AFailedWriteKeepsTheInMemoryChangeAndRepliesTheWriteError) {
  velmora::testing::writeFile(dir / "blocker", "a regular file where a folder must be");
  state.settings_path = dir / "blocker/settings.json";
  const std::string error = "Unable to create settings directory: Not a directory (os error 20)";

  EXPECT_EQ(call("set_print_mode", {{"printMode", "html"}}).error(), error);
  EXPECT_EQ(call("set_default_printer", {{"printerName", "Caisse"}}).error(), error);
  EXPECT_EQ(call("set_settings", {{"settings", fullSettings()}}).error(), error);
  // The failed set_settings still replaced the in-memory record, so get_settings already shows the
  // new store name.
  const auto now = call("get_settings");
  ASSERT_TRUE(now.ok);
  EXPECT_EQ(now.value["app_settings"]["storeName"], "Café Atlas");

  ASSERT_TRUE(call("set_print_mode", {{"printMode", "raw"}}).error() == error);
  // Memory holds raw even though the reply was the write error.
  EXPECT_EQ(memory().print_mode, PrintMode::Raw);
  // A write error is a reply, not a breakage: the lock stays usable.
  EXPECT_FALSE(state.settings.poisoned());
}

}  // namespace
}  // namespace velmora::host
