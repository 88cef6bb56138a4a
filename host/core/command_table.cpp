/*
 * Runs host commands by name. dispatch looks the name up, wraps the arguments in a CommandArgs
 * (arguments that are not a JSON object become an empty object) and runs the handler, turning
 * every exception into a failure reply. The CommandArgs getters share required(), which rejects a
 * missing key before each getter checks the type. reject throws ArgumentError, which dispatch
 * catches, so a bad argument ends as an error reply naming the key and the command.
 */
#include "host/core/command_table.hpp"

#include <exception>

namespace velmora::host {
namespace {

// A static null lets value() return a reference for an absent key without pointing at a temporary.
const Json& nullJson() {
  static const Json n = nullptr;
  return n;
}

}  // namespace

// For example: "invalid args `name` for command `print`: missing required key".
void CommandArgs::reject(const char* key, const std::string& why) const {
  throw ArgumentError("invalid args `" + std::string(key) + "` for command `" + command_ +
                      "`: " + why);
}

const Json& CommandArgs::value(const char* key) const {
  if (!args_.is_object()) return nullJson();
  auto it = args_.find(key);
  return it == args_.end() ? nullJson() : *it;
}

const Json& CommandArgs::required(const char* key) const {
  const Json& v = value(key);
  // contains() is checked because value() also returns null for a key stored as an explicit null;
  // such a present null passes here and then fails the type check in text, boolean or object.
  if (!args_.is_object() || !args_.contains(key)) reject(key, "missing required key");
  return v;
}

std::string CommandArgs::text(const char* key) const {
  const Json& v = required(key);
  if (!v.is_string()) reject(key, "invalid type: expected a string");
  return v.get<std::string>();
}

bool CommandArgs::boolean(const char* key) const {
  const Json& v = required(key);
  if (!v.is_boolean()) reject(key, "invalid type: expected a boolean");
  return v.get<bool>();
}

const Json& CommandArgs::object(const char* key) const {
  const Json& v = required(key);
  if (!v.is_object()) reject(key, "invalid type: expected an object");
  return v;
}

void CommandTable::add(const std::string& name, CommandHandler handler) {
  // A second add under the same name replaces the earlier handler.
  handlers_[name] = std::move(handler);
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  // The map keeps names sorted, so they come out in that order.
  for (const auto& [name, _] : handlers_) out.push_back(name);
  return out;
}

CommandReply CommandTable::dispatch(AppState& state, const std::string& name,
                                    const Json& args) const {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) return CommandReply::failure("Unknown command: " + name + ".");
  // empty must live for the whole call, because CommandArgs keeps a reference to the Json it is
  // given, not a copy.
  const Json empty = Json::object();
  const CommandArgs decoded(name, args.is_object() ? args : empty);
  try {
    return CommandReply::success(it->second(state, decoded));
  } catch (const ArgumentError& e) {
    return CommandReply::failure(e.what());
  } catch (const CommandError& e) {
    return CommandReply::failure(e.what());
  } catch (const std::exception& e) {
    // A body that breaks is reported, never propagated: the lock it held is poisoned by its guard.
    return CommandReply::failure(std::string("Command ") + name + " failed: " + e.what());
  } catch (...) {
    return CommandReply::failure(std::string("Command ") + name + " failed.");
  }
}

}  // namespace velmora::host
