/*
 * Drives the TerminalApp action interface end to end. Each test launches an app over a temporary
 * directory, registers an administrator-only test action, and calls actions such as auth.login,
 * auth.state, auth.route, settings.update and session.current. call blocks on a promise until the
 * action's reply arrives. onLoop runs repository work on the terminal's own loop and waits for its
 * result. State persists in the directory, so a second launch in the same test sees the first
 * one's login and session.
 */
#include "terminal/api/auth_actions.hpp"

#include <gtest/gtest.h>

#include <future>

#include "terminal/api/guards.hpp"
#include "terminal/api/terminal_app.hpp"
#include "terminal/data/pos_schema.hpp"
#include "tests/support/temp_dir.hpp"

namespace velmora::api {
namespace {

// Turns the callback-based callAction into a blocking call. The reply callback fulfils the
// promise, which accepts only one value.
ActionResult call(TerminalApp& app, const std::string& name, Json input = Json::object()) {
  std::promise<ActionResult> answer;
  auto future = answer.get_future();
  app.callAction(name, std::move(input),
                 [&answer](ActionResult r) { answer.set_value(std::move(r)); });
  return future.get();
}

// Runs f on the terminal's loop and waits for it.
template <class F>
auto onLoop(TerminalApp& app, F f) {
  // invoke returns a future, and get waits for f to finish on the loop and returns its result.
  return app.loop().invoke(std::move(f)).get();
}

class TerminalActions : public ::testing::Test {
 protected:
  std::unique_ptr<TerminalApp> launch() {
    // The app stores its data under dir/terminal, so every launch in one test shares the same
    // data.
    auto app = std::make_unique<TerminalApp>(TerminalConfig{dir / "terminal", {}});
    // An action only administrators may run, as the catalogue's will be registered.
    app->actions().addSync(
        "test.adminOnly",
        requireCapability(app->access()->store(), access::Capability::ManageProducts),
        [this](const Json&) {
          // Counts handler runs so tests can show that the guard stopped every call.
          ++adminActionsRun;
          return Json::object();
        });
    app->start();
    return app;
  }

  void addCashier(TerminalApp& app) {
    // Saves a cashier straight into the user repository, on the loop thread.
    onLoop(app, [&app] {
      data::User u;
      u.id = "user-c";
      u.name = "Samir";
      u.pin = "2468";
      u.role = "cashier";
      app.access()->repos().userDB.save(u);
    });
  }

  velmora::testing::TempDir dir;
  int adminActionsRun = 0;
};

TEST_F(TerminalActions, LoginWithPinThenStateAndRoute) {
  auto app = launch();
  // Before any login, auth.route sends /cashier back to /.
  EXPECT_EQ(call(*app, "auth.state").body["isAuthenticated"], false);
  EXPECT_EQ(call(*app, "auth.route", {{"path", "/cashier"}}).body["redirect"], "/");

  // A wrong PIN still gets a 200 reply; the refusal sits in the body, with an empty next route.
  const auto wrong = call(*app, "auth.login", {{"pin", "0000"}});
  EXPECT_EQ(wrong.status, 200);
  EXPECT_EQ(wrong.body["ok"], false);
  EXPECT_EQ(wrong.body["error"], "Code PIN incorrect");
  EXPECT_EQ(wrong.body["next"], "");

  const auto ok = call(*app, "auth.login", {{"pin", data::initialAdminPin()}});
  EXPECT_EQ(ok.body["ok"], true);
  EXPECT_EQ(ok.body["next"], "/cashier");
  const Json state = ok.body["state"];
  // The pushed state carries the role label and no PIN field.
  EXPECT_EQ(state["user"]["id"], "admin-1");
  EXPECT_EQ(state["user"]["roleLabel"], "Gerant");
  EXPECT_FALSE(state["user"].contains("pin"));
  EXPECT_EQ(state["currentSession"]["status"], "active");
  EXPECT_EQ(call(*app, "auth.route", {{"path", "/"}}).body["redirect"], "/cashier");
  EXPECT_EQ(call(*app, "auth.route", {{"path", "/products"}}).body["screen"], "products");
}

TEST_F(TerminalActions, ACashierCallingAnAdministratorsActionIsRefused) {
  auto app = launch();
  addCashier(*app);
  // Without a login the guard answers 401. After a cashier logs in it answers 403, and the handler
  // never runs in either case.
  EXPECT_EQ(call(*app, "test.adminOnly").status, 401);
  ASSERT_EQ(call(*app, "auth.login", {{"pin", "2468"}}).body["ok"], true);
  const auto refused = call(*app, "test.adminOnly");
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body["error"], "Accès refusé");
  EXPECT_EQ(adminActionsRun, 0);

  // Settings: only the two personal switches get through, whatever the request holds.
  const auto update =
      call(*app, "settings.update", {{"patch", {{"taxRate", 20}, {"soundEnabled", false}}}});
  EXPECT_EQ(update.body["changed"], Json::array({"soundEnabled"}));
  // taxRate in the reply is still 0 because the cashier's patch was reduced to soundEnabled, and
  // canEdit reports no edit rights.
  EXPECT_EQ(update.body["settings"]["taxRate"], 0);
  EXPECT_EQ(update.body["canEdit"], false);
}

TEST_F(TerminalActions, BotTokenReachesOnlyEditors) {
  auto app = launch();
  addCashier(*app);
  call(*app, "auth.login", {{"pin", data::initialAdminPin()}});
  // The administrator sets the token and, reading the settings back, gets it in full.
  call(*app, "settings.update", {{"patch", {{"telegramBotToken", "123:secret"}}}});
  EXPECT_EQ(call(*app, "settings.get").body["settings"]["telegramBotToken"], "123:secret");
  call(*app, "auth.logout");
  call(*app, "auth.login", {{"pin", "2468"}});
  // As a cashier the token is left out, and only telegramBotTokenSet tells that one exists.
  const auto view = call(*app, "settings.get").body;
  EXPECT_FALSE(view["settings"].contains("telegramBotToken"));
  EXPECT_EQ(view["telegramBotTokenSet"], true);
}

TEST_F(TerminalActions, LogoutClosesTheDoorButNotTheSession) {
  auto app = launch();
  call(*app, "auth.login", {{"pin", data::initialAdminPin()}});
  const std::string session = call(*app, "session.current").body["currentSession"]["id"];
  EXPECT_EQ(call(*app, "auth.logout").body["next"], "/");
  // After logout, session.current is refused with 401.
  EXPECT_EQ(call(*app, "session.current").status, 401);
  // An activity report racing the logout changes nothing.
  EXPECT_EQ(call(*app, "session.activity").body["currentSession"], nullptr);
  // A second logout is refused because nobody is logged in.
  EXPECT_EQ(call(*app, "auth.logout").status, 401);
  // The stored session is still active: logout ends the login, not the session.
  EXPECT_EQ(onLoop(*app, [&] { return app->access()->repos().sessionDB.getById(session)->status; }),
            "active");
}

TEST_F(TerminalActions, ARestartKeepsTheUserLoggedIn) {
  std::string session;
  {
    auto app = launch();
    call(*app, "auth.login", {{"pin", data::initialAdminPin()}});
    session = call(*app, "session.current").body["currentSession"]["id"];
  }
  auto app = launch();
  const auto state = call(*app, "auth.state").body;
  // The relaunched app restores the login and the same session from storage.
  EXPECT_EQ(state["isAuthenticated"], true);
  EXPECT_EQ(state["user"]["id"], "admin-1");
  EXPECT_EQ(state["currentSession"]["id"], session);
  EXPECT_EQ(call(*app, "auth.route", {{"path", "/"}}).body["redirect"], "/cashier");
}

TEST_F(TerminalActions, StateChangesArePushed) {
  auto app = launch();
  std::promise<Json> pushed;
  auto future = pushed.get_future();
  bool once = false;
  // The sink may receive several auth.state pushes. `once` keeps set_value to a single call, and
  // the test waits for the first authenticated state.
  app->setPushSink([&](const std::string& event, const Json& data) {
    if (event == "auth.state" && data["isAuthenticated"] == true && !once) {
      once = true;
      pushed.set_value(data);
    }
  });
  call(*app, "auth.login", {{"pin", data::initialAdminPin()}});
  EXPECT_EQ(future.get()["user"]["id"], "admin-1");
  // The sink is cleared before the promise and flag it captures by reference go out of scope.
  app->setPushSink(nullptr);
}

}  // namespace
}  // namespace velmora::api
