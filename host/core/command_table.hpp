#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/core/app_state.hpp"

namespace velmora::host {

// The reply to one bridge request: the command's JSON result, or a message.
struct CommandReply {
  bool ok = false;
  Json value;  // the result when ok, the error message (a JSON string) otherwise

  static CommandReply success(Json result) { return {true, std::move(result)}; }
  static CommandReply failure(const std::string& message) { return {false, Json(message)}; }
  std::string error() const {
    return ok || !value.is_string() ? std::string() : value.get<std::string>();
  }
};

// A command body's own refusal: its message becomes the reply.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The arguments of one call. Getters throw ArgumentError naming the argument and the command, so
// a missing or ill-typed argument rejects the call before the body touches any state.
class CommandArgs {
 public:
  CommandArgs(std::string command, const Json& args) : command_(std::move(command)), args_(args) {}

  std::string text(const char* key) const;
  bool boolean(const char* key) const;
  const Json& object(const char* key) const;
  // The raw value of a key (null when absent), for arguments decoded by their own rules.
  const Json& value(const char* key) const;
  [[noreturn]] void reject(const char* key, const std::string& why) const;

 private:
  const Json& required(const char* key) const;
  std::string command_;
  const Json& args_;
};

struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using CommandHandler = std::function<Json(AppState&, const CommandArgs&)>;

// Commands by exact, case-sensitive name.
class CommandTable {
 public:
  void add(const std::string& name, CommandHandler handler);
  bool has(const std::string& name) const { return handlers_.count(name) > 0; }
  std::vector<std::string> names() const;

  // Never throws: an unknown name, a bad argument or a failing body all become an error reply.
  CommandReply dispatch(AppState& state, const std::string& name, const Json& args) const;

 private:
  std::map<std::string, CommandHandler> handlers_;
};

}  // namespace velmora::host
