// The real executable, started as a user would: fresh XDG folders, --serve, the launch line, then
// requests over loopback.
#include <httplib.h>
#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "terminal/runtime/json.hpp"
#include "tests/app/child_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

// Start-up under the sanitizers, with the toolkit's libraries to load, is slow; this only bounds a
// hang.
constexpr auto kStartLimit = 120s;

std::string executable() {
#ifdef VELMORA_POS_EXECUTABLE
  return VELMORA_POS_EXECUTABLE;
#else
  return {};
#endif
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (executable().empty()) GTEST_SKIP() << "velmora-pos is not built (VELMORA_BUILD_APP=OFF)";
  }

  std::map<std::string, std::string> freshFolders() const {
    return {{"XDG_DATA_HOME", (dir_ / "data").string()},
            {"XDG_CONFIG_HOME", (dir_ / "config").string()},
            {"HOME", (dir_ / "home").string()}};
  }

  testing::TempDir dir_;
};

TEST_F(StartupTest, ServeModeAnswersThroughTerminalBridgeAndHost) {
  ChildProcess till({executable(), "--serve"}, freshFolders());
  const auto line = till.readLine(kStartLimit);
  ASSERT_TRUE(line.has_value()) << "no launch line";
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      *line, m, std::regex(R"(http://127\.0\.0\.1:(\d+)(/launch\?token=[0-9a-f]{64}))")))
      << *line;
  const int port = std::stoi(m[1]);
  const std::string launch = m[2];

  httplib::Client client("127.0.0.1", port);
  auto opened = client.Get(launch.c_str());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, 303);
  EXPECT_EQ(opened->get_header_value("Location"), "/#/");
  const std::string setCookie = opened->get_header_value("Set-Cookie");
  const std::string cookie = setCookie.substr(0, setCookie.find(';'));
  const httplib::Headers headers = {{"Cookie", cookie}, {"X-Velmora-Request", "1"}};

  // The page, its script and the artwork come from the table compiled in.
  for (const auto& [path, type] : std::vector<std::pair<std::string, std::string>>{
           {"/", "text/html; charset=utf-8"},
           {"/assets/app.js", "text/javascript; charset=utf-8"},
           {"/assets/app.css", "text/css; charset=utf-8"},
           {"/icons/ticket.svg", "image/svg+xml"},
           {"/icons/Impression.svg", "image/svg+xml"},
           {"/products-images/atay.png", "image/png"},
           {"/pwa-192x192.png", "image/png"},
           {"/mask-icon.svg", "image/svg+xml"},
           {"/velmora-svg.svg", "image/svg+xml"}}) {
    auto r = client.Get(path.c_str());
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_EQ(r->get_header_value("Content-Type"), type) << path;
    EXPECT_FALSE(r->body.empty()) << path;
  }
  auto artworkSource = client.Get("/sources/render.sh");
  ASSERT_TRUE(artworkSource);
  EXPECT_EQ(artworkSource->status, 404) << "the artwork sources are not served";

  // terminal action → DesktopBridge → host command table → get_app_version
  auto info = client.Post("/api/app.info", headers, "{}", "application/json");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->status, 200) << info->body;
  EXPECT_EQ(Json::parse(info->body), (Json{{"title", "velmora POS"}, {"version", "2.3.0"}}));

  auto version = client.Post("/bridge/get_app_version", headers, "{}", "application/json");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->status, 200);
  EXPECT_EQ(Json::parse(version->body), "2.3.0");

  // The whole command table is there. Calls without their arguments are refused by argument
  // decoding (422) and change nothing; the others answer or fail on their own terms.
  for (const char* command :
       {"get_app_version", "get_settings", "set_settings", "set_default_printer", "set_print_mode",
        "get_auto_start_enabled", "set_auto_start_enabled", "list_printers", "print_raw_escpos",
        "print_html", "print_receipt", "get_ethernet_printer", "set_ethernet_printer",
        "test_ethernet_printer"}) {
    auto r =
        client.Post((std::string("/bridge/") + command).c_str(), headers, "{}", "application/json");
    ASSERT_TRUE(r) << command;
    EXPECT_NE(r->status, 404) << command << ": " << r->body;
  }

  auto unknown = client.Post("/bridge/format_disk", headers, "{}", "application/json");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);

  // Start-up ran on the fresh folders: the first start registered auto-start and saved it.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "config" / "autostart" / "velmora-pos.desktop"));
  const Json settings = Json::parse(
      testing::readFile(dir_ / "data" / "org.velmora.desk" / "settings.json"), nullptr, false);
  EXPECT_EQ(settings.value("auto_start_enabled", Json()), true) << settings;

  EXPECT_EQ(till.stop(SIGTERM, kStartLimit), 0) << "a stop request ends the process cleanly";
}

TEST_F(StartupTest, InformationalOptionsAndUnknownOnes) {
  ChildProcess version({executable(), "--version"}, freshFolders());
  EXPECT_EQ(version.readLine(kStartLimit), "velmora POS 2.3.0");
  EXPECT_EQ(version.stop(0, kStartLimit), 0);

  ChildProcess help({executable(), "--help"}, freshFolders());
  EXPECT_THAT(help.readLine(kStartLimit).value_or(""), ::testing::StartsWith("Usage: velmora-pos"));
  EXPECT_EQ(help.stop(0, kStartLimit), 0);

  ChildProcess unknown({executable(), "--kiosk"}, freshFolders());
  EXPECT_EQ(unknown.stop(0, kStartLimit), 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data")) << "nothing started";
}

}  // namespace
}  // namespace velmora
