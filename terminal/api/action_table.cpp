/*
 * Registers named actions, each with a guard and a handler, and dispatches calls to them. Unknown
 * names, guard refusals and exceptions all become a single reply. Handlers may reply later, so
 * dispatch wraps the reply and lets only its first call through.
 */
#include "terminal/api/action_table.hpp"

#include <exception>
#include <memory>

#include "terminal/runtime/console.hpp"

namespace velmora::api {

void ActionTable::add(const std::string& name, ActionGuard guard, ActionHandler handler) {
  // Registering the same name again replaces the earlier action.
  actions_[name] = Action{std::move(guard), std::move(handler)};
}

void ActionTable::addSync(const std::string& name, ActionGuard guard,
                          std::function<Json(const Json&)> handler) {
  add(name, std::move(guard), [handler = std::move(handler)](const Json& input, Reply reply) {
    // If handler throws, reply is never reached and dispatch turns the exception into an error.
    reply(ActionResult::ok(handler(input)));
  });
}

ActionGuard ActionTable::open() {
  return [](const Json&) -> std::optional<ActionResult> { return std::nullopt; };
}

void ActionTable::dispatch(const std::string& name, const Json& input, Reply reply) const {
  auto it = actions_.find(name);
  if (it == actions_.end()) {
    reply(ActionResult::error(404, "Action inconnue."));
    return;
  }
  // A reply given before a handler throws must not be followed by a second one.
  auto answered = std::make_shared<bool>(false);
  // The flag is shared, so every copy of once, including one kept by a delayed handler, sees an
  // earlier answer.
  Reply once = [answered, reply](ActionResult result) {
    if (*answered) return;
    *answered = true;
    reply(std::move(result));
  };
  try {
    // An empty guard counts as allowed.
    if (it->second.guard) {
      if (auto refusal = it->second.guard(input)) {
        once(std::move(*refusal));
        return;
      }
    }
    it->second.handler(input, once);
  } catch (const ActionError& e) {
    once(ActionResult::error(e.status, e.what()));
  } catch (const std::exception& e) {
    runtime::consoleError("[api] " + name + " failed:", e.what());
    once(ActionResult::error(500, "Erreur inattendue"));
  } catch (...) {
    runtime::consoleError("[api] " + name + " failed:", "unknown error");
    once(ActionResult::error(500, "Erreur inattendue"));
  }
}

}  // namespace velmora::api
