#include "terminal/api/session_actions.hpp"

#include "terminal/api/guards.hpp"

namespace velmora::api {
namespace {

Json currentSessionView(const state::AppStore& store) {
  return Json{
      {"currentSession", store.currentSession() ? Json(*store.currentSession()) : Json(nullptr)}};
}

}  // namespace

void registerSessionActions(ActionTable& table, AccessContext& context) {
  state::AppStore& store = context.store();
  // Open: a report racing a logout finds nobody logged in, and the keeper, stopped, does nothing.
  table.addSync("session.activity", ActionTable::open(), [&context, &store](const Json&) {
    context.keeper().activity();
    return currentSessionView(store);
  });
  table.addSync("session.current", requireAuthenticated(store),
                [&store](const Json&) { return currentSessionView(store); });
}

}  // namespace velmora::api
