/*
 * Checks how settings are loaded from and persisted to a JSON file. load_settings falls back to a
 * default record on missing or unusable content and never rewrites the file, while
 * persist_settings creates missing folders, replaces the whole record and returns an error text
 * naming the step that failed. The last test forks a child that keeps persisting two large records
 * while the parent reads the file in a loop, then kills it, to show that neither a reader nor a
 * crash ever meets a partial record.
 */
#include "host/settings/settings_store.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.hpp"

namespace velmora::host {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Counts every entry in the folder, of any kind, so a stray file left beside settings.json would
// raise the count.
std::size_t filesIn(const std::filesystem::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

struct SettingsStoreTest : ::testing::Test {
  TempDir dir;
  // The file sits one folder below the temporary directory, so the first persist must create that
  // folder.
  std::filesystem::path path = dir / "org.velmora.desk/settings.json";
};

// Invalid JSON, an upper-case print mode, a missing print mode, text after the object and an empty
// file must each load as defaults.
TEST_F(SettingsStoreTest, UnusableFilesGiveDefaultsAndStayUntouched) {
  const char* contents[] = {
      "not json",
      R"({"print_mode":"RAW","default_printer":"Caisse"})",
      R"({"default_printer":"Caisse"})",
      "{\"print_mode\":\"raw\"} trailing",
      "",
  };
  for (const char* content : contents) {
    writeFile(path, content);
    const NativeSettings loaded = load_settings(path);
    EXPECT_EQ(encode_settings(loaded), encode_settings(NativeSettings{})) << content;
    // Loading leaves the unusable content byte for byte as it was.
    EXPECT_EQ(readFile(path), content);
  }
  std::filesystem::remove(path);
  // A missing file also gives defaults, and loading does not create it.
  EXPECT_EQ(encode_settings(load_settings(path)), encode_settings(NativeSettings{}));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SettingsStoreTest, PersistCreatesFoldersAndLoadReadsTheRecordBack) {
  NativeSettings record;
  record.default_printer = "Caisse";
  record.print_mode = PrintMode::Html;
  record.auto_start_enabled = false;
  record.app_settings = Json{{"storeName", "Café Atlas"}};
  record.ethernet_printer = EthernetPrinterConfig{true, "192.168.1.20", 9101};

  ASSERT_EQ(persist_settings(path, record), std::nullopt);
  EXPECT_EQ(readFile(path), encode_settings(record));
  EXPECT_EQ(encode_settings(load_settings(path)), encode_settings(record));
  // Only settings.json: the temporary file was renamed, not left beside it.
  EXPECT_EQ(filesIn(path.parent_path()), 1u);
}

// Writing a default record over one with a 5000-character note must leave no tail of the longer
// text.
TEST_F(SettingsStoreTest, ASecondWriteReplacesTheWholeFile) {
  NativeSettings big;
  big.app_settings = Json{{"note", std::string(5000, 'x')}};
  ASSERT_EQ(persist_settings(path, big), std::nullopt);
  NativeSettings small;
  ASSERT_EQ(persist_settings(path, small), std::nullopt);
  EXPECT_EQ(readFile(path), encode_settings(small));
}

TEST_F(SettingsStoreTest, WriteErrorsNameTheStepAndKeepTheOldFile) {
  NativeSettings old;
  old.default_printer = "old";
  ASSERT_EQ(persist_settings(path, old), std::nullopt);
  const std::string before = readFile(path);

  NativeSettings bad;
  // A lone 0xFF byte is not valid UTF-8, so encoding fails; the old file and the single-entry
  // folder show nothing was written.
  bad.default_printer = std::string("\xFF");
  auto error = persist_settings(path, bad);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind("Unable to encode settings: ", 0), 0u) << *error;
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(filesIn(path.parent_path()), 1u);

  // A bare file name has no parent folder to resolve.
  EXPECT_EQ(persist_settings("settings.json", old), "Unable to resolve settings directory.");

  // Tests run as root, so permissions can't block a write: a regular file where the folder must
  // be does.
  writeFile(dir / "blocker", "a file");
  EXPECT_EQ(persist_settings(dir / "blocker/org.velmora.desk/settings.json", old),
            "Unable to create settings directory: Not a directory (os error 20)");

  // A folder named settings.json makes the final write step fail; the count of 1 shows no
  // temporary file remained beside it.
  std::filesystem::create_directories(dir / "taken/settings.json");
  EXPECT_EQ(persist_settings(dir / "taken/settings.json", old),
            "Unable to write settings file: Is a directory (os error 21)");
  EXPECT_EQ(filesIn(dir / "taken"), 1u);
}

// A writer in another process rewrites the file without pause while this one reads it, then is
// killed wherever it is: every read, and the file left behind, is one whole record.
TEST_F(SettingsStoreTest, ReadersAndCrashesOnlyEverSeeWholeRecords) {
  // The two records are about 300000 and 200000 characters long, so a torn or mixed read would
  // match neither encoded text.
  NativeSettings a;
  a.app_settings = Json{{"fill", std::string(300000, 'a')}};
  NativeSettings b;
  b.print_mode = PrintMode::Html;
  b.app_settings = Json{{"fill", std::string(200000, 'b')}};
  const std::string textA = encode_settings(a);
  const std::string textB = encode_settings(b);
  ASSERT_EQ(persist_settings(path, a), std::nullopt);

  // Each of three rounds forks a child that persists b, a, b and so on without pause and sends one
  // byte over the pipe after each successful write.
  for (int round = 0; round < 3; ++round) {
    int written[2];
    ASSERT_EQ(::pipe(written), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(written[0]);
      for (int i = 0;; ++i) {
        // The child leaves with _exit on any persist or pipe failure, so it never returns into the
        // test framework.
        if (persist_settings(path, i % 2 ? a : b)) ::_exit(1);
        if (::write(written[1], "w", 1) != 1) ::_exit(1);
      }
    }
    ::close(written[1]);
    char byte;
    int mixed = 0;
    // The parent reads the file continuously and stops after counting 4 + round completed writes,
    // that is 4, 5 and 6 across the rounds; poll with a zero timeout keeps the pipe check from
    // blocking the reads.
    for (int writes = 0; writes < 4 + round;) {
      const std::string seen = readFile(path);
      if (seen != textA && seen != textB) ++mixed;
      pollfd p{written[0], POLLIN, 0};
      if (::poll(&p, 1, 0) == 1 && ::read(written[0], &byte, 1) == 1) ++writes;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(written[0]);

    EXPECT_EQ(mixed, 0) << "round " << round;
    const std::string left = readFile(path);
    EXPECT_TRUE(left == textA || left == textB) << "round " << round << ": " << left.size();
  }
}

}  // namespace
}  // namespace velmora::host
