/*
 * Tests the auto-start settings: the get and set commands and the startup step, which combine the
 * saved preference with the real registration, and the Linux XDG autostart entry behind that
 * registration. AutoStartTest runs the commands through the fixture's command table over a
 * temporary folder, so the entry file, the settings file and the captured log can be inspected
 * after each call. The registration is taken as the answer when it can be read. The saved
 * preference answers only when it can't, and the build default only when neither can. The last
 * tests exercise XdgAutoStart alone: Exec quoting, parsing an entry, writing one, and the step
 * that each failure names.
 */
#include <gtest/gtest.h>

#include "host/platform/known_folders.hpp"
#include "host/platform/linux/xdg_auto_start.hpp"
#include "host/settings/auto_start_registration.hpp"
#include "host/settings/settings_commands.hpp"
#include "host/settings/settings_store.hpp"
#include "tests/host/settings/settings_fixture.hpp"

namespace velmora::host {
namespace {

using platform::AutoStartError;
using platform::AutoStartStep;
using platform::XdgAutoStart;
using testing_support::FakeAutoStart;
using testing_support::HostFixture;
using testing_support::poison;
using velmora::testing::readFile;
using velmora::testing::writeFile;

// The OS text for a path that runs through a regular file, which both blockAutostartFolder and the
// settings blocker cause.
const std::string kNotADirectory = "Not a directory (os error 20)";

// The commands on the real registration: an XDG autostart entry under the temporary
// XDG_CONFIG_HOME of the fixture.
struct AutoStartTest : HostFixture {
  // Registers the settings commands so that call() can reach get_auto_start_enabled and
  // set_auto_start_enabled.
  void SetUp() override { register_settings_commands(table); }

  // Path of the running test binary, which a registration writes, quoted, as the Exec value.
  std::string thisExecutable() {
    std::filesystem::path exe;
    std::string error;
    EXPECT_TRUE(platform::current_executable(exe, error)) << error;
    return exe.string();
  }
  // Writes a minimal entry whose Exec is taken verbatim, so callers supply any quoting themselves.
  void writeEntry(const std::string& exec) {
    writeFile(autostartEntry, "[Desktop Entry]\nType=Application\nExec=" + exec + "\n");
  }
  // Sets only the in-memory preference, without writing the settings file.
  void saved(std::optional<bool> preference) {
    state.settings.lock()->auto_start_enabled = preference;
  }
  // A regular file where the autostart folder must be: tests run as root, so permissions can't
  // make the folder unusable, this does.
  void blockAutostartFolder() { writeFile(dir / "config/autostart", "not a folder"); }
};

TEST_F(AutoStartTest, FirstStartRegistersAndSavesTheDecision) {
  ASSERT_FALSE(std::filesystem::exists(settingsPath));
  // With no settings file and no decision yet, the first start registers and records true.
  apply_startup_auto_start(state);

  // The record of a first start (its exact text is checked with the file format).
  NativeSettings firstStart;
  firstStart.auto_start_enabled = true;
  // The file holds exactly a default record with auto_start_enabled set, and nothing else.
  EXPECT_EQ(readFile(settingsPath), encode_settings(firstStart));
  const std::string entry = readFile(autostartEntry);
  // The Exec value is the quoted executable path on a line of its own, and the entry also names
  // the application.
  EXPECT_NE(entry.find("\nExec=\"" + thisExecutable() + "\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nName=velmora POS\n"), std::string::npos) << entry;
  EXPECT_TRUE(logMessages().empty());
  const auto reply = call("get_auto_start_enabled");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, true);
}

TEST_F(AutoStartTest, LaterStartsApplyTheSavedChoice) {
  saved(false);
  writeEntry("\"/old/velmora-pos\"");
  // A saved false removes an existing entry, whatever its Exec path.
  apply_startup_auto_start(state);
  EXPECT_FALSE(std::filesystem::exists(autostartEntry));
  // A decided preference is not written again.
  EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

TEST_F(AutoStartTest, TheRegistrationIsTheTruthAndTheSavedPreferenceFollowsIt) {
  // Each case gives the Exec value to write, whether the folder exists, the preference saved
  // beforehand and the expected answer. The answer must also become the in-memory and saved
  // preference.
  struct Case {
    const char* name;
    std::optional<std::string> exec;  // nothing: no entry
    bool folder;
    std::optional<bool> before;
    bool answer;
  };
  const Case cases[] = {
      {"entry with a path", "\"/usr/bin/velmora-pos\"", true, false, true},
      {"entry with a path, never decided", "\"/usr/bin/velmora-pos\"", true, std::nullopt, true},
      {"empty value", "", true, true, false},
      {"blank value", " \t ", true, std::nullopt, false},
      {"no entry", std::nullopt, true, true, false},
      {"no autostart folder", std::nullopt, false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Each case starts with no folder and no settings file, so no case sees what an earlier one
    // left.
    std::filesystem::remove_all(dir / "config/autostart");
    std::filesystem::remove(settingsPath);
    if (c.folder) std::filesystem::create_directories(dir / "config/autostart");
    // An entry with an empty or blank Exec counts as not registered, the same as a missing entry
    // or folder.
    if (c.exec) writeEntry(*c.exec);
    saved(c.before);

    const auto reply = call("get_auto_start_enabled");
    ASSERT_TRUE(reply.ok) << c.name << ": " << reply.error();
    EXPECT_EQ(reply.value, c.answer) << c.name;
    EXPECT_EQ(state.settings.lock()->auto_start_enabled, c.answer) << c.name;
    // Reading the file back shows that the command saved the answer it returned in every case,
    // whatever was saved before.
    EXPECT_EQ(load_settings(settingsPath).auto_start_enabled, c.answer) << c.name;
  }
  // A missing folder or entry is not a failure, so nothing is logged.
  EXPECT_TRUE(logMessages().empty());
}

TEST_F(AutoStartTest, SetAutoStartEnabledRegistersRemovesAndSaves) {
  auto reply = call("set_auto_start_enabled", {{"enabled", true}});
  ASSERT_TRUE(reply.ok) << reply.error();
  EXPECT_EQ(reply.value, true);
  // Enabling writes the quoted path of this binary and saves true.
  EXPECT_NE(readFile(autostartEntry).find("Exec=\"" + thisExecutable() + "\""), std::string::npos);
  EXPECT_EQ(load_settings(settingsPath).auto_start_enabled, true);

  reply = call("set_auto_start_enabled", {{"enabled", false}});
  ASSERT_TRUE(reply.ok) << reply.error();
  EXPECT_EQ(reply.value, false);
  EXPECT_FALSE(std::filesystem::exists(autostartEntry));
  EXPECT_EQ(load_settings(settingsPath).auto_start_enabled, false);

  // Nothing to remove, not even the folder: still a success.
  std::filesystem::remove_all(dir / "config/autostart");
  reply = call("set_auto_start_enabled", {{"enabled", false}});
  ASSERT_TRUE(reply.ok) << reply.error();
  EXPECT_EQ(reply.value, false);
  EXPECT_TRUE(logMessages().empty());
}

TEST_F(AutoStartTest, RegistrationFailuresAreReportedAndLogged) {
  // The autostart path is a regular file, so opening the folder fails for every operation.
  blockAutostartFolder();
  saved(false);

  auto reply = call("set_auto_start_enabled", {{"enabled", true}});
  // The registration error becomes the command error, and the in-memory preference keeps its old
  // value.
  EXPECT_EQ(reply.error(), "Unable to open startup Run key: " + kNotADirectory);
  EXPECT_EQ(state.settings.lock()->auto_start_enabled, false);  // unchanged

  // Reading fails too: the saved preference answers.
  reply = call("get_auto_start_enabled");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, false);

  // At startup the saved false is applied; this fails and is logged as the third line.
  apply_startup_auto_start(state);

  // The lines come in call order: the set, then the get, then the startup step, each carrying the
  // same registration error.
  EXPECT_EQ(logMessages(),
            (std::vector<std::string>{
                "autostart warning: failed to update startup registration (enabled=true): Unable "
                "to open startup Run key: " +
                    kNotADirectory,
                "autostart warning: unable to query startup status; using saved preference: "
                "Unable to open startup Run key: " +
                    kNotADirectory,
                "autostart warning: failed to apply startup registration (enabled=false): Unable "
                "to open startup Run key: " +
                    kNotADirectory,
            }));
}

TEST_F(AutoStartTest, AQueryFailureWithNoSavedChoiceDecidesOn) {
  blockAutostartFolder();
  const auto reply = call("get_auto_start_enabled");
  ASSERT_TRUE(reply.ok);
  // With no saved choice and an unreadable registration the answer is true, and that decision is
  // saved.
  EXPECT_EQ(reply.value, true);
  EXPECT_EQ(load_settings(settingsPath).auto_start_enabled, true);
}

TEST_F(AutoStartTest, SettingsWriteFailuresAreLoggedButTheAnswerStands) {
  // A file named blocker makes the settings directory impossible to create, so every settings
  // write fails while the autostart folder still works.
  writeFile(dir / "blocker", "file");
  state.settings_path = dir / "blocker/settings.json";
  const std::string writeError = "Unable to create settings directory: " + kNotADirectory;

  // Resolving with nothing saved decides true and tries to save it, which produces the first log
  // line.
  EXPECT_TRUE(resolve_auto_start_preference(state));
  auto reply = call("set_auto_start_enabled", {{"enabled", false}});
  ASSERT_TRUE(reply.ok) << reply.error();
  EXPECT_EQ(reply.value, false);
  // An entry written outside the commands makes the next get answer true, overriding the false
  // that was just set.
  writeEntry("\"/usr/bin/velmora-pos\"");
  reply = call("get_auto_start_enabled");
  ASSERT_TRUE(reply.ok) << reply.error();
  EXPECT_EQ(reply.value, true);
  // The in-memory preference follows the registration even though the file can't be written.
  EXPECT_EQ(state.settings.lock()->auto_start_enabled, true);

  EXPECT_EQ(
      logMessages(),
      (std::vector<std::string>{
          "autostart warning: unable to persist default preference to settings.json: " + writeError,
          "autostart warning: startup updated but preference could not be saved: " + writeError,
          "autostart warning: unable to persist status to settings.json: " + writeError,
      }));
}

TEST_F(AutoStartTest, APoisonedLockGivesTheBuildDefault) {
  // Once the lock is poisoned, each read of the preference logs lockLine and uses the build
  // default, which is true.
  poison(state.settings);
  EXPECT_TRUE(resolve_auto_start_preference(state));
  apply_startup_auto_start(state);
  EXPECT_TRUE(std::filesystem::exists(autostartEntry));
  // The entry is written, but no settings file is.
  EXPECT_FALSE(std::filesystem::exists(settingsPath));

  // The registration can't be read and neither can the saved preference.
  std::filesystem::remove_all(dir / "config/autostart");
  blockAutostartFolder();
  const auto reply = call("get_auto_start_enabled");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, true);
  const std::string lockLine =
      "autostart warning: unable to read settings lock; using build default.";
  const auto lines = logMessages();
  // The two lock lines come before the get; the get logs the query failure and then a lock line
  // for its fallback.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], lockLine);
  EXPECT_EQ(lines[1], lockLine);
  EXPECT_EQ(lines[2].rfind("autostart warning: unable to query startup status", 0), 0u);
  EXPECT_EQ(lines[3], lockLine);
}

TEST(AutoStartMessages, EveryStepHasItsText) {
  const std::pair<AutoStartStep, const char*> cases[] = {
      {AutoStartStep::ResolveExecutable, "Unable to resolve executable path for auto-start: "},
      {AutoStartStep::OpenRunKey, "Unable to open startup Run key: "},
      {AutoStartStep::Register, "Unable to register startup entry: "},
      {AutoStartStep::Remove, "Unable to remove startup entry: "},
      {AutoStartStep::Read, "Unable to read startup entry: "},
  };
  // Each step's error is rendered as the step's prefix followed by the OS text. The text is the
  // same through apply in either direction and through query, and a failing query reports not
  // enabled.
  for (const auto& [step, text] : cases) {
    FakeAutoStart fake;
    const AutoStartError error{step, "Input/output error (os error 5)"};
    // All three operations fail with the same error, so the text depends only on the step.
    fake.enableError = fake.disableError = fake.readError = error;
    const std::string expected = std::string(text) + "Input/output error (os error 5)";
    EXPECT_EQ(apply_auto_start(fake, true), expected);
    EXPECT_EQ(apply_auto_start(fake, false), expected);
    const auto status = query_auto_start(fake);
    EXPECT_FALSE(status.enabled);
    EXPECT_EQ(status.error, expected);
  }
}

// The Linux registration itself.
struct XdgEntryTest : ::testing::Test {
  velmora::testing::TempDir dir;
  std::filesystem::path folder = dir / "autostart";
  std::filesystem::path entry = folder / XdgAutoStart::kEntryName;
  // The registration points at an autostart folder inside a fresh temporary directory.
  XdgAutoStart registration{folder};

  // Reads the registration and expects a value, not an error: nullopt means not registered, and an
  // empty string means an entry without a usable Exec.
  std::optional<std::string> value() {
    auto answer = registration.read();
    EXPECT_TRUE(std::holds_alternative<std::optional<std::string>>(answer));
    return std::get<std::optional<std::string>>(answer);
  }
  // Returns the error from a read, or nullopt when the read produced a value.
  std::optional<AutoStartError> readError() {
    auto answer = registration.read();
    if (auto* e = std::get_if<AutoStartError>(&answer)) return *e;
    return std::nullopt;
  }
};

TEST_F(XdgEntryTest, ExecQuotesThePathByTheDesktopEntryRules) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/velmora-pos", R"("/usr/bin/velmora-pos")"},
      {"/opt/velmora POS/run", R"("/opt/velmora POS/run")"},
      {"/opt/a\"b$c`d", R"("/opt/a\\"b\\$c\\`d")"},
      {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
      {"/opt/100%/pos", R"("/opt/100%%/pos")"},
      {"/opt/line\nbreak", R"("/opt/line\nbreak")"},
  };
  for (const auto& [path, exec] : cases) {
    EXPECT_EQ(XdgAutoStart::exec_value(path), exec) << path;
  }
}

TEST_F(XdgEntryTest, TheValueIsTheExecLineOfTheDesktopEntryGroup) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"[Desktop Entry]\nExec=\"/a/b\"\n", "\"/a/b\""},
      {"[Desktop Entry]\nName=x\nExec  =  \"/a/b\"  \r\n", "\"/a/b\""},
      {"# comment\n[Other]\nExec=/not/this\n[Desktop Entry]\nExec=/this\n", "/this"},
      {"[Desktop Entry]\nExec=\n", ""},
      {"[Desktop Entry]\nName=no exec\n", ""},
      {"", ""},
      {"[Desktop Entry]\nExec=/a\nHidden=true\n", std::nullopt},
      {"[Desktop Entry]\nExec=/a\nHidden=false\n", "/a"},
  };
  // Only Exec inside the [Desktop Entry] group counts, with white space around the key and value
  // and a trailing CR ignored. No Exec, or an empty file, reads as an empty string, while
  // Hidden=true reads as not registered.
  for (const auto& [text, expected] : cases) {
    writeFile(entry, text);
    EXPECT_EQ(value(), expected) << text;
  }
  // A missing entry file, and then a missing folder, both read as not registered rather than as
  // errors.
  std::filesystem::remove(entry);
  EXPECT_EQ(value(), std::nullopt);
  std::filesystem::remove(folder);
  EXPECT_EQ(value(), std::nullopt);
}

TEST_F(XdgEntryTest, EnableWritesACompleteEntryOverAnOldOne) {
  writeFile(entry, "[Desktop Entry]\nExec=\"/somewhere/else\"\nHidden=true\n");
  // enable returns nullopt on success and replaces the old entry, its Hidden line included, with
  // the full text of entry_text.
  ASSERT_EQ(registration.enable(), std::nullopt);
  std::filesystem::path exe;
  std::string error;
  ASSERT_TRUE(platform::current_executable(exe, error));
  EXPECT_EQ(readFile(entry), XdgAutoStart::entry_text(exe));
  EXPECT_EQ(value(), XdgAutoStart::exec_value(exe));
  // Writing leaves just the one file in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(XdgEntryTest, EachStepReportsItsOwnFailure) {
  // The entry is a folder: it can't be read, replaced or removed.
  std::filesystem::create_directories(entry / "inside");
  const std::string isADirectory = "Is a directory (os error 21)";
  auto read = readError();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->step, AutoStartStep::Read);
  EXPECT_EQ(read->os_text, isADirectory);
  auto enable = registration.enable();
  ASSERT_TRUE(enable);
  EXPECT_EQ(enable->step, AutoStartStep::Register);
  EXPECT_EQ(enable->os_text, isADirectory);
  auto disable = registration.disable();
  ASSERT_TRUE(disable);
  EXPECT_EQ(disable->step, AutoStartStep::Remove);
  EXPECT_EQ(disable->os_text, isADirectory);

  // The folder is a file.
  std::filesystem::remove_all(folder);
  // When the folder itself is a file, all three operations fail earlier, at OpenRunKey.
  writeFile(folder, "file");
  for (const auto& error : {readError(), registration.enable(), registration.disable()}) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->step, AutoStartStep::OpenRunKey);
    EXPECT_EQ(error->os_text, kNotADirectory);
  }
}

TEST(XdgAutoStartFolder, FollowsTheConfigurationFolder) {
  {
    testing_support::ScopedEnv config("XDG_CONFIG_HOME", "/tmp/velmora-config");
    // A set XDG_CONFIG_HOME gives its autostart subfolder.
    EXPECT_EQ(XdgAutoStart::default_folder(), "/tmp/velmora-config/autostart");
  }
  // An empty XDG_CONFIG_HOME counts as unset, so the folder falls back to .config/autostart under
  // HOME.
  testing_support::ScopedEnv noConfig("XDG_CONFIG_HOME", "");
  testing_support::ScopedEnv home("HOME", "/tmp/velmora-home");
  EXPECT_EQ(XdgAutoStart::default_folder(), "/tmp/velmora-home/.config/autostart");
}

}  // namespace
}  // namespace velmora::host
