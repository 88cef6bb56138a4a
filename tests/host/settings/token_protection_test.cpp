/*
 * Checks that the bot token inside app_settings is sealed when a record is persisted and opened
 * again when it is loaded, using a key file under the configuration folder that the fixture points
 * into the temporary directory. Persisting refuses to write with an unfit key, while loading turns
 * a token it cannot open into an empty string and keeps the rest of the record. The commands and
 * the log are checked for leaks as well, and SecretBoxProtection is exercised directly for round
 * trips, separate keys and the key location.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/platform/linux/secret_box_protection.hpp"
#include "host/settings/credential_seal.hpp"
#include "host/settings/settings_commands.hpp"
#include "host/settings/settings_store.hpp"
#include "tests/host/settings/settings_fixture.hpp"

namespace velmora::host {
namespace {

using testing_support::FakeAutoStart;
using testing_support::HostFixture;
using velmora::testing::readFile;
using velmora::testing::writeFile;

// A token-shaped value whose text and fragments are searched for in the file and the log.
const std::string kToken = "7012345678:AAHk9-SecretBotToken_xyz";

struct TokenProtectionTest : HostFixture {
  // The key path follows XDG_CONFIG_HOME, which the fixture sets to config under the temporary
  // directory.
  std::filesystem::path keyFile = dir / "config/org.velmora.desk/secret.key";

  NativeSettings withToken(const std::string& token) {
    NativeSettings record;
    record.app_settings = Json{
        {"telegramBotToken", token}, {"telegramChatId", "-1001234"}, {"telegramEnabled", true}};
    return record;
  }
  std::string tokenAfterLoad() {
    // Reads the token through a fresh load; the absent marker tells a missing key apart from the
    // empty string an unopenable token becomes.
    return load_settings(settingsPath).app_settings.value("telegramBotToken", "<absent>");
  }
  mode_t keyMode() {
    struct stat st {};
    EXPECT_EQ(::stat(keyFile.c_str(), &st), 0);
    // Keeps the permission bits, including setuid, setgid and sticky, and drops the file-type
    // bits.
    return st.st_mode & 07777;
  }
};

TEST_F(TokenProtectionTest, TheFileNeverHoldsTheTokenInTheClear) {
  ASSERT_EQ(persist_settings(settingsPath, withToken(kToken)), std::nullopt);
  const std::string raw = file();
  EXPECT_EQ(raw.find(kToken), std::string::npos) << raw;
  EXPECT_EQ(raw.find("SecretBotToken"), std::string::npos) << raw;
  // The sealed value is stored as a string with a prefix naming its scheme.
  EXPECT_NE(raw.find("\"telegramBotToken\": \"velmora-sealed:v1:"), std::string::npos) << raw;
  // Only the token is sealed; the rest of the record stays readable.
  EXPECT_NE(raw.find("\"telegramChatId\": \"-1001234\""), std::string::npos);

  EXPECT_EQ(tokenAfterLoad(), kToken);
  // The key file is created owner-only and holds 32 bytes.
  EXPECT_EQ(keyMode(), 0600u);
  EXPECT_EQ(std::filesystem::file_size(keyFile), 32u);

  // A fresh nonce each time: the same token never seals to the same text.
  ASSERT_EQ(persist_settings(settingsPath, withToken(kToken)), std::nullopt);
  EXPECT_NE(file(), raw);
  EXPECT_EQ(tokenAfterLoad(), kToken);
}

// The registration is made to fail so that a log line is certain to be written and can be searched
// for the token.
TEST_F(TokenProtectionTest, ThroughTheCommandsTheTokenStaysOutOfTheFileAndTheLog) {
  auto registration = std::make_shared<FakeAutoStart>();
  registration->enableError =
      platform::AutoStartError{platform::AutoStartStep::Register, "No space left (os error 28)"};
  register_settings_commands(table, [registration] { return registration; });
  Json settings = settings_to_json(withToken(kToken));
  settings["auto_start_enabled"] = true;

  const auto reply = call("set_settings", {{"settings", settings}});
  ASSERT_TRUE(reply.ok) << reply.error();
  EXPECT_EQ(reply.value["app_settings"]["telegramBotToken"], kToken);
  EXPECT_EQ(call("get_settings").value["app_settings"]["telegramBotToken"], kToken);
  // This write encodes the in-memory record, which holds the token in the clear, so it must seal
  // the token again.
  ASSERT_TRUE(call("set_print_mode", {{"printMode", "html"}}).ok);

  EXPECT_EQ(file().find(kToken), std::string::npos);
  ASSERT_FALSE(logMessages().empty());  // the registration failure was logged...
  EXPECT_EQ(readFile(logPath).find(kToken), std::string::npos);  // ...without the token
}

// Null app_settings, an empty token, no token key and an array holding the key's name all persist
// unchanged without creating a key file.
TEST_F(TokenProtectionTest, NoTokenNeedsNoKey) {
  for (const Json& app : {Json(nullptr), Json{{"telegramBotToken", ""}}, Json{{"other", 1}},
                          Json::array({"telegramBotToken"})}) {
    NativeSettings record;
    record.app_settings = app;
    ASSERT_EQ(persist_settings(settingsPath, record), std::nullopt);
    EXPECT_EQ(load_settings(settingsPath).app_settings, app);
  }
  EXPECT_FALSE(std::filesystem::exists(keyFile));
}

// A file written before sealing holds the token in plain text.
TEST_F(TokenProtectionTest, APlainTokenFromAnOlderFileIsReadAndSealedAtTheNextWrite) {
  const std::string older = encode_settings(withToken(kToken));
  writeFile(settingsPath, older);

  NativeSettings loaded = load_settings(settingsPath);
  EXPECT_EQ(loaded.app_settings["telegramBotToken"], kToken);
  EXPECT_EQ(file(), older);  // reading changes nothing

  ASSERT_EQ(persist_settings(settingsPath, loaded), std::nullopt);
  EXPECT_EQ(file().find(kToken), std::string::npos);
  EXPECT_EQ(tokenAfterLoad(), kToken);
}

TEST_F(TokenProtectionTest, AnUnfitKeyFileIsRefusedAndNothingIsWritten) {
  ASSERT_EQ(persist_settings(settingsPath, withToken(kToken)), std::nullopt);
  const std::string sealedFile = file();
  const std::string goodKey = readFile(keyFile);

  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
    const char* reason;
  };
  // Any group or other permission bit, or a size other than 32 bytes, makes the key unfit.
  const Case cases[] = {
      {"readable by the group and others", goodKey, 0644, "is open to other users (mode 0644)"},
      {"writable by the group", goodKey, 0620, "is open to other users (mode 0620)"},
      {"too short", goodKey.substr(0, 16), 0600, "has the wrong size (16 bytes, expected 32)"},
      {"empty", "", 0600, "has the wrong size (0 bytes, expected 32)"},
  };
  for (const auto& c : cases) {
    writeFile(keyFile, c.content);
    // Permissions are set after the content is written, so each case ends with exactly its listed
    // mode.
    std::filesystem::permissions(keyFile, static_cast<std::filesystem::perms>(c.mode));

    const auto error = persist_settings(settingsPath, withToken("another-token"));
    ASSERT_TRUE(error) << c.name;
    // The error text starts with the encode step, the protection failure and the key file path,
    // and then carries the case's reason.
    EXPECT_EQ(error->rfind("Unable to encode settings: the bot token could not be protected: Key "
                           "file " +
                               keyFile.string(),
                           0),
              0u)
        << *error;
    EXPECT_NE(error->find(c.reason), std::string::npos) << *error;
    // A refused write leaves the earlier sealed file untouched.
    EXPECT_EQ(file(), sealedFile) << c.name;
    // Reading doesn't use an unfit key either: the token is dropped, the rest is kept.
    const NativeSettings loaded = load_settings(settingsPath);
    EXPECT_EQ(loaded.app_settings["telegramBotToken"], "") << c.name;
    EXPECT_EQ(loaded.app_settings["telegramChatId"], "-1001234") << c.name;
  }
}

TEST_F(TokenProtectionTest, ATokenThatDoesNotOpenBecomesEmpty) {
  ASSERT_EQ(persist_settings(settingsPath, withToken(kToken)), std::nullopt);
  const std::string sealedFile = file();

  // Another user's key (or a key file lost and made anew).
  writeFile(keyFile, std::string(32, '\x42'));
  std::filesystem::permissions(
      keyFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A different 32-byte key with the correct mode cannot open the token, so load yields an empty
  // string.
  EXPECT_EQ(tokenAfterLoad(), "");
  std::filesystem::remove(keyFile);
  // With no key file at all, load also yields an empty token.
  EXPECT_EQ(tokenAfterLoad(), "");

  // Damaged sealed text under the right key.
  ASSERT_EQ(persist_settings(settingsPath, withToken(kToken)), std::nullopt);
  std::string damaged = file();
  // The prefix is 18 characters long, so offset 30 is the twelfth character of the sealed text;
  // swapping it between A and B damages the payload while keeping it printable.
  const auto at = damaged.find("velmora-sealed:v1:") + 30;
  damaged[at] = damaged[at] == 'A' ? 'B' : 'A';
  writeFile(settingsPath, damaged);
  EXPECT_EQ(tokenAfterLoad(), "");
  // encode_settings writes the value as given without sealing, so load meets a prefixed value
  // whose payload is not valid base64.
  writeFile(settingsPath, encode_settings(withToken("velmora-sealed:v1:not base64!")));
  EXPECT_EQ(tokenAfterLoad(), "");
}

TEST(SecretBox, SealsAndOpensWithOneKeyFile) {
  velmora::testing::TempDir dir;
  const platform::SecretBoxProtection box(dir / "keys/secret.key");
  const auto sealed = box.protect("مرحبا token ✓");
  ASSERT_TRUE(sealed.ok) << sealed.value;
  // Sealed text is printable ASCII only, so it can sit directly in a JSON string.
  for (char c : sealed.value) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
  const auto opened = box.unprotect(sealed.value);
  ASSERT_TRUE(opened.ok) << opened.value;
  EXPECT_EQ(opened.value, "مرحبا token ✓");

  // A box with its own key file seals fine but cannot open text sealed under the first key.
  const platform::SecretBoxProtection otherUser(dir / "other/secret.key");
  ASSERT_TRUE(otherUser.protect("x").ok);
  EXPECT_FALSE(otherUser.unprotect(sealed.value).ok);

  // With no key file path, protect fails.
  const platform::SecretBoxProtection nowhere(std::nullopt);
  EXPECT_FALSE(nowhere.protect("x").ok);
}

// The key path is built from XDG_CONFIG_HOME, the application folder and secret.key.
TEST(SecretBox, TheKeyFollowsTheConfigurationFolder) {
  testing_support::ScopedEnv config("XDG_CONFIG_HOME", "/tmp/velmora-config");
  EXPECT_EQ(platform::SecretBoxProtection::default_key_file("org.velmora.desk"),
            "/tmp/velmora-config/org.velmora.desk/secret.key");
}

}  // namespace
}  // namespace velmora::host
