#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/app_state.hpp"
#include "host/core/command_table.hpp"
#include "host/platform/auto_start.hpp"
#include "host/settings/settings_commands.hpp"
#include "tests/support/temp_dir.hpp"

namespace velmora::host::testing_support {

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A registration whose answers and failures a test sets.
struct FakeAutoStart : platform::AutoStart {
  std::optional<std::string> value;  // the registered value; nothing when none
  std::optional<platform::AutoStartError> enableError, disableError, readError;
  int enables = 0, disables = 0, reads = 0;

  std::optional<platform::AutoStartError> enable() override {
    ++enables;
    if (enableError) return enableError;
    value = "\"/opt/velmora/velmora-pos\"";
    return std::nullopt;
  }
  std::optional<platform::AutoStartError> disable() override {
    ++disables;
    if (disableError) return disableError;
    value.reset();
    return std::nullopt;
  }
  std::variant<std::optional<std::string>, platform::AutoStartError> read() override {
    ++reads;
    if (readError) return *readError;
    return value;
  }
};

inline void poison(Guarded<NativeSettings>& settings) {
  try {
    auto held = settings.lock();
    throw std::runtime_error("broken while holding the settings lock");
  } catch (const std::runtime_error&) {
  }
}

// A host on fresh folders: settings under data/, the configuration folder (autostart entry and
// key file) under config/ through XDG_CONFIG_HOME.
struct HostFixture : ::testing::Test {
  velmora::testing::TempDir dir;
  ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").string()};
  std::filesystem::path settingsPath = dir / "data/org.velmora.desk/settings.json";
  std::filesystem::path logPath = dir / "data/org.velmora.desk/logs/main-process.log";
  std::filesystem::path autostartEntry = dir / "config/autostart/velmora-pos.desktop";
  AppState state{settingsPath, logPath, NativeSettings{}};
  CommandTable table;

  CommandReply call(const std::string& name, const Json& args = Json::object()) {
    return table.dispatch(state, name, args);
  }

  std::string file() const { return velmora::testing::readFile(settingsPath); }

  // The messages of main-process.log, each line checked for its "[<seconds>] " head.
  std::vector<std::string> logMessages() const {
    std::vector<std::string> out;
    std::istringstream lines(velmora::testing::readFile(logPath));
    std::string line;
    static const std::regex head(R"(^\[[0-9]+\] (.*)$)");
    while (std::getline(lines, line)) {
      std::smatch m;
      EXPECT_TRUE(std::regex_match(line, m, head)) << line;
      out.push_back(m.size() > 1 ? m[1].str() : line);
    }
    return out;
  }
};

}  // namespace velmora::host::testing_support
