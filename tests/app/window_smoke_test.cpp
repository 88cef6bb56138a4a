// The real program with its window, on a virtual display: it opens, draws the page and stays up.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/app/child_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::findOnPath;

constexpr auto kLimit = 120s;

// Runs a short helper program and returns its exit code and first line of output.
std::pair<int, std::string> runTool(const std::vector<std::string>& argv) {
  ChildProcess tool(argv, {});
  std::string out;
  while (auto line = tool.readLine(kLimit)) out += *line + "\n";
  return {tool.stop(0, kLimit).value_or(-1), out};
}

// Polls until `ready` holds or `limit` passes; the display needs its time to come up, and the
// wait ends as soon as it has.
template <class F>
bool eventually(F ready, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(250ms);
  }
  return true;
}

TEST(WindowSmokeTest, OpensFullScreenDrawsThePageAndStaysUp) {
#ifndef VELMORA_POS_EXECUTABLE
  GTEST_SKIP() << "velmora-pos is not built (VELMORA_BUILD_APP=OFF)";
#else
  const auto xvfbRun = findOnPath("xvfb-run");
  const auto xvfb = findOnPath("Xvfb");
  if (!xvfbRun || !xvfb)
    GTEST_SKIP() << "xvfb-run is not installed: no virtual display to open the window on";
  const auto xwininfo = findOnPath("xwininfo");
  const auto import = findOnPath("import");
  const auto identify = findOnPath("identify");
  ASSERT_TRUE(xwininfo && import && identify) << "x11-utils and imagemagick are needed";

  testing::TempDir dir;
  ChildProcess display(
      {*xvfb, "-displayfd", "1", "-screen", "0", "1366x820x24", "-nolisten", "tcp"}, {});
  const auto number = display.readLine(kLimit);
  ASSERT_TRUE(number.has_value()) << "Xvfb did not start";
  const std::string name = ":" + *number;

  ChildProcess till({VELMORA_POS_EXECUTABLE},
                    {{"DISPLAY", name},
                     {"XDG_DATA_HOME", (dir / "data").string()},
                     {"XDG_CONFIG_HOME", (dir / "config").string()},
                     {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
                     {"HOME", (dir / "home").string()},
                     // The toolkit keeps allocations until exit; that is not ours to report.
                     {"ASAN_OPTIONS", "detect_leaks=0"}});
  std::filesystem::create_directories(dir / "runtime");

  std::string geometry;
  ASSERT_TRUE(eventually(
      [&] {
        auto [code, out] = runTool({*xwininfo, "-display", name, "-name", "velmora POS"});
        geometry = out;
        return code == 0 || !till.running();
      },
      kLimit));
  ASSERT_TRUE(till.running()) << "the program ended before its window appeared";
  EXPECT_NE(geometry.find("Width: 1366"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Height: 820"), std::string::npos) << geometry;

  // The page has drawn once the screen holds more than a few colours and two shots in a row
  // are the same (loading and first paint are over).
  const auto artifacts = std::filesystem::path(VELMORA_SOURCE_DIR) / "tests/e2e/artifacts";
  std::filesystem::create_directories(artifacts);
  const auto shot = (artifacts / "window-smoke.png").string();
  int colours = 0;
  std::string previous;
  eventually(
      [&] {
        if (runTool({*import, "-display", name, "-window", "root", shot}).first != 0) return false;
        // "%k %#": the number of colours and a hash of the pixels (the file itself holds times).
        const std::string facts = runTool({*identify, "-format", "%k %#", shot}).second;
        colours = std::atoi(facts.c_str());
        std::string current = facts.substr(facts.find(' ') + 1);
        const bool settled = current == previous;
        previous = std::move(current);
        return (colours > 16 && settled) || !till.running();
      },
      kLimit);
  EXPECT_GT(colours, 16) << "the window stayed blank; see " << shot;
  EXPECT_TRUE(till.running()) << "the program ended while showing its window";

  EXPECT_EQ(till.stop(SIGTERM, kLimit), 0);
#endif
}

}  // namespace
}  // namespace velmora
