/*
 * Tests TerminalApp's action dispatch and its host bridge. app.info asks the bridge for the
 * version once and falls back when the bridge throws. Unknown actions give 404, throwing handlers
 * give 500, and a guard's refusal is returned without running the handler.
 */
#include "terminal/api/terminal_app.hpp"

#include <gtest/gtest.h>

#include <future>

namespace velmora::api {
namespace {

// Blocks until the reply callback fulfils the promise with the action's result.
ActionResult call(TerminalApp& app, const std::string& name, Json input = Json::object()) {
  std::promise<ActionResult> answer;
  auto future = answer.get_future();
  app.callAction(name, std::move(input),
                 [&answer](ActionResult r) { answer.set_value(std::move(r)); });
  return future.get();
}

TEST(TerminalApp, VersionComesThroughTheBridge) {
  int calls = 0;
  // The bridge callback answers only get_app_version successfully, and the counter shows that
  // app.info asked exactly once.
  TerminalApp app({{}, [&calls](const std::string& command, const Json&) {
                     ++calls;
                     return command == "get_app_version" ? runtime::BridgeReply::success("9.9.9")
                                                         : runtime::BridgeReply::failure("nope");
                   }});
  app.start();
  const auto r = call(app, "app.info");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body["version"], "9.9.9");
  EXPECT_EQ(r.body["title"], "velmora POS");
  EXPECT_EQ(calls, 1);
}

TEST(TerminalApp, FailedBridgeFallsBackToBuildVersion) {
  TerminalApp app({{}, [](const std::string&, const Json&) -> runtime::BridgeReply {
                     throw std::runtime_error("host gone");
                   }});
  app.start();
  // A throwing bridge yields the built-in version string instead of an error reply.
  EXPECT_EQ(call(app, "app.info").body["version"], "2.3.0");
}

TEST(TerminalApp, UnknownActionIs404AndThrowingHandlerIs500) {
  TerminalApp app({});
  app.actions().addSync("test.throw", ActionTable::open(),
                        [](const Json&) -> Json { throw std::runtime_error("x"); });
  // The guard always refuses, so any run of the handler is reported as a bypass.
  app.actions().addSync(
      "test.forbidden",
      [](const Json&) -> std::optional<ActionResult> {
        return ActionResult::error(403, "Accès refusé");
      },
      [](const Json&) -> Json {
        ADD_FAILURE() << "guard bypassed";
        return {};
      });
  app.start();
  EXPECT_EQ(call(app, "nope.nothing").status, 404);
  EXPECT_EQ(call(app, "test.throw").status, 500);
  EXPECT_EQ(call(app, "test.forbidden").status, 403);
}

}  // namespace
}  // namespace velmora::api
