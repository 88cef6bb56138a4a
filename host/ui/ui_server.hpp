#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/core/app_state.hpp"
#include "host/core/command_table.hpp"
#include "host/ui/content_table.hpp"

namespace velmora::host {

struct UiServerOptions {
  std::size_t max_body_bytes = 1 << 20;  // larger request bodies are refused with 413
  std::size_t max_subscribers = 8;       // push-channel clients at once; more get 503
  std::size_t request_threads = 8;       // threads left for requests when every subscriber is on
  std::size_t max_pending_events = 256;  // per subscriber, before it is dropped
  std::chrono::milliseconds heartbeat{15000};
  std::chrono::milliseconds action_timeout{120000};  // then 504
  std::string content_security_policy;               // empty: the build's policy
};

// An action's answer: an HTTP status and a JSON body.
using ApiReply = std::function<void(int status, Json body)>;
// Runs one screen action by name ("<area>.<action>"); calls reply exactly once, from any thread.
using ApiHandler = std::function<void(const std::string& action, Json input, ApiReply reply)>;

// The HTTP server the window talks to, on 127.0.0.1 and a port chosen by the system.
//
//   GET  /launch?token=T   one-time: sets the session cookie, redirects to "/#/"
//   GET  /<path>           a file of the content table (no cookie needed)
//   POST /api/<action>     → ApiHandler; JSON in, the action's status and JSON out
//   POST /bridge/<command> → the host command table; 200 with the JSON result, or a JSON string
//                            error: 404 for an unknown command, 422 when the command refuses
//                            (bad argument or its own message), 400 for a body that is not a
//                            JSON object
//   GET  /events           push channel (server-sent events)
//
// Every request needs Host exactly "127.0.0.1:<port>" (else 421). /api, /bridge and /events need
// the session cookie (else 401). POSTs need an Origin of this server or none, and the header
// "X-Velmora-Request: 1" (else 403). Refusals never reach a handler or a command.
class UiServer {
 public:
  UiServer(const ContentTable& content, const CommandTable& commands, AppState& state,
           ApiHandler api, UiServerOptions options = {});
  ~UiServer();
  UiServer(const UiServer&) = delete;
  UiServer& operator=(const UiServer&) = delete;

  // Binds and serves on the server's own threads. False with the reason when it can't bind.
  bool start(std::string& error);
  // Ends the push channel and waits for the request threads; idempotent.
  void stop();

  int port() const;
  std::string origin() const;          // "http://127.0.0.1:<port>"
  std::string launch_address() const;  // works once
  static constexpr const char* kSessionCookie = "velmora_session";

  // Any thread: sends one event to every push-channel subscriber.
  void push(std::string_view event, const Json& data);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::host
