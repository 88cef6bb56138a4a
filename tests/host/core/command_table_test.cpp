/*
 * Checks command dispatch through a CommandTable against an AppState rooted in a per-test
 * temporary folder, then the main log writer, OS error text and host path fallbacks. SetUp
 * registers three command bodies: one reads a text argument and counts its runs, one throws while
 * holding the settings lock, and one throws a CommandError. Each dispatch test sends a name and
 * JSON arguments and inspects the reply's ok flag and value. The counter goes up only after
 * args.text returns, so a count of zero shows that every refused call stopped at the name lookup
 * or at that argument read.
 */
#include "host/core/command_table.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "host/core/folders.hpp"
#include "host/core/main_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace velmora::host {
namespace {

struct CommandTableTest : ::testing::Test {
  testing::TempDir dir;
  // Each test gets its own AppState whose settings file and log file both point into that test's
  // temporary folder.
  AppState state{dir / "settings.json", dir / "logs/main-process.log", NativeSettings{}};
  CommandTable table;
  int bodyRuns = 0;

  void SetUp() override {
    // Echoes the printerName text argument back as the reply value; a missing or non-string
    // argument makes args.text fail before the counter moves.
    table.add("needs_text", [this](AppState&, const CommandArgs& args) {
      const auto name = args.text("printerName");
      ++bodyRuns;
      return Json(name);
    });
    // Writes through the settings guard and throws while the guard is still alive, so dispatch
    // sees the exception with that lock held.
    table.add("breaks_under_settings_lock", [](AppState& s, const CommandArgs&) -> Json {
      auto settings = s.settings.lock();
      settings->default_printer = "half-written";
      throw std::runtime_error("disk on fire");
    });
    // The dispatch test expects this CommandError message to come back unchanged as the reply
    // value.
    table.add("refuses", [](AppState&, const CommandArgs&) -> Json {
      throw CommandError("Printer name is required.");
    });
  }
};

TEST_F(CommandTableTest, UnknownNamesAndCaseAreRefused) {
  // Lookup is exact: an upper-case name, a trailing space and the empty string are refused like an
  // unknown name, and each refusal carries a string value.
  for (const char* name : {"NEEDS_TEXT", "needs_text ", "nope", ""}) {
    const auto reply = table.dispatch(state, name, Json{{"printerName", "x"}});
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_TRUE(reply.value.is_string());
  }
  EXPECT_EQ(bodyRuns, 0);
}

TEST_F(CommandTableTest, MissingOrIllTypedArgumentNamesArgumentAndCommand) {
  // Covers an absent key, a number, a JSON null and a non-object argument set; every error must
  // name both the argument and the command.
  for (const Json& args : {Json::object(), Json{{"printerName", 3}}, Json{{"printerName", nullptr}},
                           Json("not an object")}) {
    const auto reply = table.dispatch(state, "needs_text", args);
    ASSERT_FALSE(reply.ok) << args.dump();
    EXPECT_NE(reply.error().find("printerName"), std::string::npos) << reply.error();
    EXPECT_NE(reply.error().find("needs_text"), std::string::npos) << reply.error();
  }
  EXPECT_EQ(bodyRuns, 0);
  // Keys the body never reads, such as extra, do not make the call fail.
  const auto ok = table.dispatch(state, "needs_text", Json{{"printerName", "EPSON"}, {"extra", 1}});
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.value, "EPSON");
}

TEST_F(CommandTableTest, ABreakingBodyPoisonsOnlyTheLockItHeld) {
  const auto reply = table.dispatch(state, "breaks_under_settings_lock", Json::object());
  EXPECT_FALSE(reply.ok);
  // settings, print_lock and recent_print_requests are separate locks on AppState; only the one
  // held when the body threw ends up poisoned.
  EXPECT_TRUE(state.settings.poisoned());
  EXPECT_FALSE(state.print_lock.poisoned());
  EXPECT_FALSE(state.recent_print_requests.poisoned());
  // Poisoning is for the rest of the process.
  EXPECT_TRUE(state.settings.lock().poisoned());
}

TEST_F(CommandTableTest, BodyRefusalIsTheReplyText) {
  const auto reply = table.dispatch(state, "refuses", Json::object());
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, Json("Printer name is required."));
}

// Each call appends one line of the form [seconds] message, and the missing a/b folders are
// created on the way.
TEST(MainLog, LinesAreEpochSecondsThenMessage) {
  testing::TempDir dir;
  const auto log = dir / "a/b/main-process.log";
  append_main_log(log, "autostart warning: first");
  append_main_log(log, "print-receipt duplicate-suppressed");
  const auto text = testing::readFile(log);
  const std::regex line(
      R"(\[(\d+)\] autostart warning: first\n\[\d+\] print-receipt duplicate-suppressed\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, line)) << text;
  EXPECT_GT(std::stoll(m[1]), 1'600'000'000);
}

// The expected text shows newline, carriage return and escape written out as the literal
// two-character escapes, so the forged [1700000000] stays inside the first line, while the tab is
// kept as a real tab.
TEST(MainLog, AMessageCannotStartALineOfItsOwn) {
  testing::TempDir dir;
  const auto log = dir / "main-process.log";
  append_main_log(
      log, "print-receipt start requestId=a\n[1700000000] print-receipt success\r\x1b[2J\tend");
  const std::string text = testing::readFile(log);
  EXPECT_EQ(text.substr(text.find(']') + 1),
            R"( print-receipt start requestId=a\n[1700000000] print-receipt success\r\x1b[2J)"
            "\tend\n");
}

// Neither a path whose parent is a regular file nor a bare file name with no parent folder gets
// written, and neither call throws.
TEST(MainLog, UnwritableOrMissingParentIsSilent) {
  testing::TempDir dir;
  testing::writeFile(dir / "file", "x");
  append_main_log(dir / "file/sub/main-process.log", "never");  // parent is a file
  append_main_log("main-process.log", "no parent folder");
  EXPECT_FALSE(std::filesystem::exists(dir / "file/sub"));
  EXPECT_FALSE(std::filesystem::exists("main-process.log"));
}

TEST(OsErrorText, SystemMessageAndCode) {
  // Expected form: the system's message for the error number, then the number in parentheses.
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
}

// With a local folder, both files go under its org.velmora.desk folder. Without one, settings go
// under the working folder's velmora-desk and the log under the roaming folder's velmora POS; a
// missing roaming or working folder falls back to the working folder, then to '.'.
TEST(HostPaths, FallbacksWhenFoldersCannotBeResolved) {
  using P = std::filesystem::path;
  struct Case {
    std::optional<P> local, roaming, cwd;
    P settings, log;
  } cases[] = {
      {P("/l"), P("/r"), P("/c"), "/l/org.velmora.desk/settings.json",
       "/l/org.velmora.desk/logs/main-process.log"},
      {std::nullopt, P("/r"), P("/c"), "/c/velmora-desk/settings.json",
       "/r/velmora POS/main-process.log"},
      {std::nullopt, std::nullopt, P("/c"), "/c/velmora-desk/settings.json",
       "/c/velmora POS/main-process.log"},
      {std::nullopt, std::nullopt, std::nullopt, "./velmora-desk/settings.json",
       "./velmora POS/main-process.log"},
  };
  for (const auto& c : cases) {
    const auto paths = resolve_host_paths(c.local, c.roaming, c.cwd);
    EXPECT_EQ(paths.settings_path, c.settings);
    EXPECT_EQ(paths.log_path, c.log);
  }
}

}  // namespace
}  // namespace velmora::host
