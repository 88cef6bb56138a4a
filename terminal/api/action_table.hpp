#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "terminal/runtime/json.hpp"

namespace velmora::api {

// The answer to one screen action: an HTTP-like status and a JSON body. Refusals carry
// {"error": "<French message for the screen>"}.
struct ActionResult {
  int status = 200;
  Json body;

  static ActionResult ok(Json body) { return {200, std::move(body)}; }
  static ActionResult error(int status, const std::string& message) {
    return {status, Json{{"error", message}}};
  }
};

// Thrown by a handler (or a guard) to refuse: the status and message become the reply.
struct ActionError : std::runtime_error {
  ActionError(int status, const std::string& message)
      : std::runtime_error(message), status(status) {}
  int status;
};

using Reply = std::function<void(ActionResult)>;
// A handler may answer later (after a bridge call or a worker job), but exactly once.
using ActionHandler = std::function<void(const Json& input, Reply reply)>;
// Runs before the handler on every call: nothing for "allowed", else the refusal. This is where
// the caller's rights are checked, whatever the screen shows.
using ActionGuard = std::function<std::optional<ActionResult>(const Json& input)>;

// Every action the screens may call, by "<area>.<action>" name. Runs on the terminal's loop.
class ActionTable {
 public:
  void add(const std::string& name, ActionGuard guard, ActionHandler handler);
  // A handler that answers at once with a JSON value.
  void addSync(const std::string& name, ActionGuard guard,
               std::function<Json(const Json&)> handler);

  bool has(const std::string& name) const { return actions_.count(name) > 0; }

  // Never throws; an unknown name is 404, a handler that throws is 500 (or its ActionError).
  void dispatch(const std::string& name, const Json& input, Reply reply) const;

  // No guard: for actions open to everyone (version, login).
  static ActionGuard open();

 private:
  struct Action {
    ActionGuard guard;
    ActionHandler handler;
  };
  std::map<std::string, Action> actions_;
};

}  // namespace velmora::api
