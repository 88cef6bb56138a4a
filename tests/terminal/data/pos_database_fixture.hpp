#pragma once

#include <memory>
#include <string>
#include <vector>

#include "terminal/data/repositories.hpp"
#include "terminal/runtime/console.hpp"
#include "tests/support/manual_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace velmora::data {

// A velmora-pwa database in a fresh folder, on a manual clock, with the console captured.
class PosDatabaseTest : public ::testing::Test {
 protected:
  static constexpr const char* kPin = "4821";

  PosDatabaseTest() {
    previousSink_ = runtime::setConsoleSink(
        [this](std::string_view, const std::string& line) { console.push_back(line); });
  }
  ~PosDatabaseTest() override { runtime::setConsoleSink(previousSink_); }

  std::filesystem::path file() const { return dir / LocalDatabase::kFileName; }

  // Opens (again) through the real schema and seed; the previous handle is dropped first.
  Repositories& reopen() {
    repos.reset();
    local.reset();
    local = std::make_unique<LocalDatabase>(file(), clock, kPin);
    repos = std::make_unique<Repositories>(*local);
    local->openDatabase();
    return *repos;
  }

  testing::TempDir dir;
  testing::ManualClock clock{1'736'900'000'000};  // 2025-01-15
  std::vector<std::string> console;
  std::unique_ptr<LocalDatabase> local;
  std::unique_ptr<Repositories> repos;

 private:
  runtime::ConsoleSink previousSink_;
};

}  // namespace velmora::data
