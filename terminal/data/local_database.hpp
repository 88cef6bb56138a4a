#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "terminal/data/object_database.hpp"
#include "terminal/data/pos_schema.hpp"
#include "terminal/runtime/clock.hpp"

namespace velmora::data {

// The shared handle of velmora-pwa. It is opened on the first call of openDatabase() (upgrade,
// then seed) and kept for the life of the terminal; every repository operation starts there.
class LocalDatabase {
 public:
  static constexpr const char* kFileName = "velmora-pwa.sqlite";

  LocalDatabase(std::filesystem::path file, const runtime::Clock& clock,
                std::string adminPin = initialAdminPin());

  // Opens on first use. A damaged file throws (untouched, nothing seeded) and the next call tries
  // again. A failing seed throws on this first call only; later calls get the open handle.
  ObjectDatabase& openDatabase();
  bool isOpen() const { return db_ != nullptr; }

  const runtime::Clock& clock() const { return clock_; }
  runtime::Millis now() const { return clock_.nowMs(); }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  const runtime::Clock& clock_;
  std::string adminPin_;
  std::unique_ptr<ObjectDatabase> db_;
};

}  // namespace velmora::data
