#include "terminal/api/auth_actions.hpp"

#include "terminal/access/routes.hpp"
#include "terminal/api/guards.hpp"
#include "terminal/state/build_settings.hpp"

namespace velmora::api {

Json authStateView(const state::AppStore& store) {
  Json user = nullptr;
  if (store.isAuthenticated() && store.user()) {
    const auto& u = *store.user();
    user = Json{{"id", u.id},
                {"name", u.name},
                {"role", u.role},
                {"roleLabel", access::roleMenuLabel(u.role)}};
  }
  const std::string role = store.isAuthenticated() ? store.role() : std::string();
  const auto& settings = store.settings();
  return Json{
      {"isAuthenticated", !user.is_null()},
      {"user", std::move(user)},
      {"capabilities", access::capabilityNames(role)},
      {"isManager", access::isManagerRole(role)},
      {"currentSession", store.currentSession() ? Json(*store.currentSession()) : Json(nullptr)},
      {"language", settings.language},
      {"pageLanguage", state::pageLanguage(settings.language)},
      {"productTitle", state::PRODUCT_TITLE},
      {"tagline", state::LOGIN_TAGLINE},
      {"displayVersion", state::DISPLAY_VERSION},
  };
}

void registerAuthActions(ActionTable& table, AccessContext& context) {
  state::AppStore& store = context.store();

  table.addSync("auth.state", ActionTable::open(),
                [&store](const Json&) { return authStateView(store); });

  // The login screen's first step: the local database opened (created and seeded on a fresh
  // profile) before the keypad shows. A failure is the screen's to log; the keypad shows anyway.
  table.addSync("auth.init", ActionTable::open(), [&context](const Json&) {
    context.database().openDatabase();
    return Json{{"ready", true}};
  });

  table.addSync("auth.route", ActionTable::open(), [&store](const Json& input) {
    const std::string path =
        input.contains("path") && input["path"].is_string() ? input["path"].get<std::string>() : "";
    const auto decision = access::resolveRoute(
        path, access::Viewer{store.isAuthenticated(), store.isAuthenticated() ? store.role() : ""});
    return Json{{"screen", decision.screen}, {"redirect", decision.redirect}};
  });

  table.addSync("auth.login", ActionTable::open(), [&context, &store](const Json& input) {
    // A PIN that is not text can match nobody; it goes through the same refusal.
    const std::string pin =
        input.contains("pin") && input["pin"].is_string() ? input["pin"].get<std::string>() : "";
    const auto result = context.login().loginWithPin(pin);
    Json answer{{"ok", result.ok}, {"state", authStateView(store)}};
    if (!result.error.empty()) answer["error"] = result.error;
    // Logged in even when a later step failed: the screen goes on to the till, which repeats the
    // session step.
    answer["next"] = result.authenticated ? "/cashier" : "";
    return answer;
  });

  table.addSync("auth.logout", requireAuthenticated(store), [&context, &store](const Json& input) {
    const bool recordAudit = input.contains("recordAudit") && input["recordAudit"].is_boolean() &&
                             input["recordAudit"].get<bool>();
    context.login().logout(recordAudit);
    return Json{{"state", authStateView(store)}, {"next", "/"}};
  });
}

}  // namespace velmora::api
