/*
 * Tests a key-value store kept in a file, and the device id built on top of it. The store tests
 * reopen the same file to show that writes, overwrites and removes persist. They also show that a
 * file which is not a database makes read and write throw DatabaseError and leaves its bytes
 * unchanged. The device id tests use MemoryKeyValueStore, whose public values map shows what
 * getLocalDeviceId stored and whose failing flag simulates broken storage.
 */
#include "terminal/data/key_value_store.hpp"

#include <gtest/gtest.h>

#include <cctype>

#include "terminal/data/device_id.hpp"
#include "tests/support/temp_dir.hpp"

namespace velmora::data {
namespace {

TEST(SqliteKeyValueStore, ReadsWritesAndRemovesAcrossReopening) {
  testing::TempDir dir;
  const auto file = dir / SqliteKeyValueStore::kFileName;
  {
    SqliteKeyValueStore store(file);
    EXPECT_FALSE(store.read("velmora-store"));
    store.write("velmora-store", R"({"state":{}})");
    store.write("velmora:printed-sale-ids", "[]");
    store.write("velmora:printed-sale-ids", R"(["order-1"])");
    store.remove("velmora-store");
    // Removing a key that was never written is expected not to throw.
    store.remove("never-there");
  }
  // The inner scope closed the first store before this one opens the same file, so these reads see
  // only what was persisted.
  SqliteKeyValueStore store(file);
  EXPECT_FALSE(store.read("velmora-store"));
  EXPECT_EQ(store.read("velmora:printed-sale-ids"), R"(["order-1"])");
}

TEST(SqliteKeyValueStore, UnusableFileFailsEveryCallWithoutTouchingIt) {
  testing::TempDir dir;
  const auto file = dir / "broken.sqlite";
  testing::writeFile(file, std::string(4096, 'x'));
  SqliteKeyValueStore store(file);
  EXPECT_THROW(store.read("k"), DatabaseError);
  EXPECT_THROW(store.write("k", "v"), DatabaseError);
  EXPECT_EQ(testing::readFile(file), std::string(4096, 'x'));
  // Even when every store call throws, getLocalDeviceId falls back to kUnknownDeviceId instead of
  // passing the error on.
  EXPECT_EQ(getLocalDeviceId(store), kUnknownDeviceId);
}

TEST(DeviceId, MadeOnceThenKept) {
  MemoryKeyValueStore storage;
  const std::string id = getLocalDeviceId(storage);
  EXPECT_TRUE(id.starts_with("dev-")) << id;
  // The "dev-" prefix followed by 36 characters.
  EXPECT_EQ(id.size(), 4u + 36u);
  EXPECT_EQ(storage.values.at(kDeviceIdKey), id);
  EXPECT_EQ(getLocalDeviceId(storage), id);

  const std::string shortId = getShortDeviceId(storage);
  EXPECT_EQ(shortId.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    // The short id is the last 8 characters of the full id, upper-cased: an id ending in
    // "abcd1234" gives "ABCD1234".
    EXPECT_EQ(shortId[i], std::toupper(static_cast<unsigned char>(id[id.size() - 8 + i])));
  }
}

TEST(DeviceId, BlankIsReplacedAndFailingStorageGivesUnknown) {
  MemoryKeyValueStore storage;
  storage.values[kDeviceIdKey] = "   ";
  EXPECT_NE(getLocalDeviceId(storage), "   ");
  EXPECT_NE(storage.values[kDeviceIdKey], "   ");

  MemoryKeyValueStore broken;
  broken.failing = true;
  EXPECT_EQ(getLocalDeviceId(broken), "dev-unknown");
  // The last 8 characters of "dev-unknown", upper-cased, give "-UNKNOWN".
  EXPECT_EQ(getShortDeviceId(broken), "-UNKNOWN");
  EXPECT_TRUE(broken.values.empty());
}

}  // namespace
}  // namespace velmora::data
