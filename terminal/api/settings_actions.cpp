/*
 * Registers the settings read and update actions, which answer with the same view built from the
 * caller's role.
 */
#include "terminal/api/settings_actions.hpp"

#include "terminal/api/guards.hpp"

namespace velmora::api {
namespace {

Json settingsView(const state::AppStore& store) {
  // Decided per call from the current role: editors get the full settings and everyone else gets
  // the copy without secrets.
  const bool canEdit = access::hasCapability(store.role(), access::Capability::EditSettings);
  const auto& settings = store.settings();
  Json view = canEdit ? state::toJson(settings) : state::toJsonWithoutSecrets(settings);
  return Json{{"settings", std::move(view)},
              {"canEdit", canEdit},
              {"telegramBotTokenSet", !settings.telegramBotToken.empty()}};
}

}  // namespace

void registerSettingsActions(ActionTable& table, AccessContext& context) {
  state::AppStore& store = context.store();
  table.addSync("settings.get", requireCapability(store, access::Capability::ViewSettings),
                [&store](const Json&) { return settingsView(store); });
  table.addSync("settings.update", requireAuthenticated(store), [&store](const Json& input) {
    // A missing patch is passed as a null Json; updateSettings decides what that means and which
    // fields a non-editor may change.
    const auto changed = store.updateSettings(input.contains("patch") ? input["patch"] : Json());
    Json answer = settingsView(store);
    answer["changed"] = changed;
    return answer;
  });
}

}  // namespace velmora::api
