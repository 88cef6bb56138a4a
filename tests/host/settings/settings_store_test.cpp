#include "host/settings/settings_store.hpp"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace velmora::host {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

std::size_t filesIn(const std::filesystem::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

struct SettingsStoreTest : ::testing::Test {
  TempDir dir;
  std::filesystem::path path = dir / "org.velmora.desk/settings.json";
};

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
    EXPECT_EQ(readFile(path), content);
  }
  std::filesystem::remove(path);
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
  bad.default_printer = std::string("\xFF");
  auto error = persist_settings(path, bad);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind("Unable to encode settings: ", 0), 0u) << *error;
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(filesIn(path.parent_path()), 1u);

  EXPECT_EQ(persist_settings("settings.json", old), "Unable to resolve settings directory.");

  // Tests run as root, so permissions can't block a write: a regular file where the folder must
  // be does.
  writeFile(dir / "blocker", "a file");
  EXPECT_EQ(persist_settings(dir / "blocker/org.velmora.desk/settings.json", old),
            "Unable to create settings directory: Not a directory (os error 20)");

  std::filesystem::create_directories(dir / "taken/settings.json");
  EXPECT_EQ(persist_settings(dir / "taken/settings.json", old),
            "Unable to write settings file: Is a directory (os error 21)");
  EXPECT_EQ(filesIn(dir / "taken"), 1u);
}

}  // namespace
}  // namespace velmora::host
