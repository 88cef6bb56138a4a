#include "host/ui/ui_server.hpp"

#include <httplib.h>

#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "host/ui/content_security_policy.hpp"
#include "host/ui/push_hub.hpp"
#include "host/ui/request_rules.hpp"
#include "host/ui/secrets.hpp"

namespace velmora::host {
namespace {

constexpr const char* kJson = "application/json";

// How a route reports a refusal: the terminal's actions answer {"error": "..."}, the command
// table answers a bare JSON string.
enum class ErrorShape { Object, String };

// Refusals are JSON in either shape, so the screens can read every answer the same way.
void refuse(httplib::Response& res, int status, const std::string& message, ErrorShape shape) {
  res.status = status;
  const Json body = shape == ErrorShape::Object ? Json{{"error", message}} : Json(message);
  res.set_content(body.dump(), kJson);
}

std::optional<std::string> single_header(const httplib::Request& req, const char* name) {
  // A missing header and a repeated one both count as absent, so a request cannot carry two values
  // and have only one of them checked.
  if (req.get_header_value_count(name) != 1) return std::nullopt;
  return req.get_header_value(name);
}

std::string dump_json(const Json& value) {
  // Invalid UTF-8 in a string is replaced instead of making dump throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

struct UiServer::Impl {
  Impl(const ContentTable& content, const CommandTable& commands, AppState& state, ApiHandler api,
       UiServerOptions opts)
      : content(content),
        commands(commands),
        state(state),
        api(std::move(api)),
        options(std::move(opts)),
        hub(options.max_subscribers, options.max_pending_events) {}

  const ContentTable& content;
  const CommandTable& commands;
  AppState& state;
  ApiHandler api;
  UiServerOptions options;
  // Both secrets are drawn when the server is built and last for its life, so each new server has
  // new ones.
  const std::string sessionSecret = random_secret_hex();
  const std::string launchToken = random_secret_hex();
  std::mutex launchMutex;
  bool launchUsed = false;
  // Holds -1 until start binds a port; the Host and Origin checks compare against this value.
  int port = -1;
  PushHub hub;  // before the server: responses of the push channel hold subscriptions
  httplib::Server server;
  // Runs listen_after_bind. A joinable thread marks the server as started.
  std::thread listener;

  void routes();
  bool hostOk(const httplib::Request& req, httplib::Response& res, ErrorShape shape) const;
  bool sessionOk(const httplib::Request& req) const;
  bool callerOk(const httplib::Request& req, httplib::Response& res, ErrorShape shape) const;
  bool writeOk(const httplib::Request& req, httplib::Response& res, ErrorShape shape) const;

  bool bodyFits(const httplib::Request& req, httplib::Response& res, ErrorShape shape) const;

  void serveFile(const httplib::Request& req, httplib::Response& res) const;
  void launch(const httplib::Request& req, httplib::Response& res);
  void action(const httplib::Request& req, httplib::Response& res) const;
  void bridge(const httplib::Request& req, httplib::Response& res) const;
  void events(const httplib::Request& req, httplib::Response& res);
};

bool UiServer::Impl::hostOk(const httplib::Request& req, httplib::Response& res,
                            ErrorShape shape) const {
  const auto host = single_header(req, "Host");
  if (host && host_header_ok(*host, port)) return true;
  // Answers 421 Misdirected Request for any other Host, even on an otherwise valid request.
  refuse(res, 421, "This server answers only to 127.0.0.1:" + std::to_string(port) + ".", shape);
  return false;
}

bool UiServer::Impl::sessionOk(const httplib::Request& req) const {
  const auto count = req.get_header_value_count("Cookie");
  for (std::size_t i = 0; i < count; ++i) {
    // Each Cookie header is searched in turn. The first one that carries the session cookie
    // decides, even if a later one would match.
    const auto value = cookie_value(req.get_header_value("Cookie", i), kSessionCookie);
    if (value) return secrets_equal(*value, sessionSecret);
  }
  return false;
}

bool UiServer::Impl::callerOk(const httplib::Request& req, httplib::Response& res,
                              ErrorShape shape) const {
  if (!hostOk(req, res, shape)) return false;
  if (sessionOk(req)) return true;
  refuse(res, 401, "Open the till from its launch address.", shape);
  return false;
}

bool UiServer::Impl::writeOk(const httplib::Request& req, httplib::Response& res,
                             ErrorShape shape) const {
  if (!callerOk(req, res, shape)) return false;
  std::optional<std::string> origin;
  const auto origins = req.get_header_value_count("Origin");
  // Two Origin headers are refused rather than choosing one of them.
  if (origins > 1) {
    refuse(res, 403, "Cross-origin requests are refused.", shape);
    return false;
  }
  if (origins == 1) origin = req.get_header_value("Origin");
  if (!origin_ok(origin, port)) {
    refuse(res, 403, "Cross-origin requests are refused.", shape);
    return false;
  }
  const auto marker = single_header(req, "X-Velmora-Request");
  // A plain HTML form cannot set a custom header, so only a request issued by script carries this
  // marker.
  if (!marker || *marker != "1") {
    refuse(res, 403, "Missing X-Velmora-Request header.", shape);
    return false;
  }
  return true;
}

bool UiServer::Impl::bodyFits(const httplib::Request& req, httplib::Response& res,
                              ErrorShape shape) const {
  // Bodies of up to max_body_bytes, inclusive, pass.
  if (req.body.size() <= options.max_body_bytes) return true;
  refuse(res, 413, "The request body is too large.", shape);
  return false;
}

void UiServer::Impl::serveFile(const httplib::Request& req, httplib::Response& res) const {
  if (!hostOk(req, res, ErrorShape::Object)) return;
  const auto path = content_path(req.target);
  if (!path) return refuse(res, 400, "Bad path.", ErrorShape::Object);
  const ContentEntry* entry = content.find(*path);
  if (!entry) return refuse(res, 404, "Not found.", ErrorShape::Object);

  std::string_view body;
  // When brotli is accepted, the embedded stream goes out as it is and nothing is decompressed.
  // Otherwise plain() decodes the file on first use and keeps the result.
  if (accepts_brotli(req.get_header_value("Accept-Encoding"))) {
    res.set_header("Content-Encoding", "br");
    body = entry->compressed();
  } else {
    body = content.plain(*entry);
  }
  // Vary stops caches from giving a brotli body to a client that didn't ask for one. no-cache
  // makes them revalidate before reuse.
  res.set_header("Vary", "Accept-Encoding");
  res.set_header("Cache-Control", "no-cache");
  // A content provider, not set_content: the library would compress a body it is given whole,
  // and the compressed one a second time.
  res.set_content_provider(body.size(), std::string(mime_type_for(*path)),
                           [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             // body views bytes owned by the content table, so the table must
                             // outlive the server's responses.
                             return sink.write(body.data() + offset, length);
                           });
}

void UiServer::Impl::launch(const httplib::Request& req, httplib::Response& res) {
  if (!hostOk(req, res, ErrorShape::Object)) return;
  res.set_header("Cache-Control", "no-store");
  // A caller that already holds the session cookie is let through again, so reloading /launch
  // after the token is spent still works.
  bool granted = sessionOk(req);
  if (!granted) {
    // The mutex keeps the token single-use even when two requests race with it.
    std::lock_guard lock(launchMutex);
    // A missing token parameter reads as an empty string, which secrets_equal never matches.
    if (!launchUsed && secrets_equal(req.get_param_value("token"), launchToken)) {
      launchUsed = true;
      granted = true;
    }
  }
  if (!granted)
    return refuse(res, 403, "This launch address is no longer valid.", ErrorShape::Object);
  // HttpOnly keeps the secret out of scripts. SameSite=Strict keeps other sites' requests from
  // carrying it.
  res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + sessionSecret +
                                   "; Path=/; HttpOnly; SameSite=Strict");
  // 303 turns the request into a GET of the app root, so the token no longer shows in the address.
  res.set_redirect("/#/", 303);
}

void UiServer::Impl::action(const httplib::Request& req, httplib::Response& res) const {
  if (!writeOk(req, res, ErrorShape::Object)) return;
  if (!bodyFits(req, res, ErrorShape::Object)) return;
  const auto name = call_name(req.target, "/api/");
  if (!name) return refuse(res, 400, "Bad action name.", ErrorShape::Object);
  // An empty body counts as {}. Any other JSON value, not only an object, is passed on to the
  // handler.
  Json input = req.body.empty() ? Json::object() : Json::parse(req.body, nullptr, false);
  if (input.is_discarded())
    return refuse(res, 400, "Request body is not JSON.", ErrorShape::Object);

  struct Answer {
    int status;
    Json body;
  };
  // Shared with the reply callback, which may run on another thread after this method has timed
  // out and returned. The once_flag makes a second reply do nothing, where a second set_value
  // would throw.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  auto once = std::make_shared<std::once_flag>();
  try {
    api(*name, std::move(input), [promise, once](int status, Json body) {
      std::call_once(*once, [&] { promise->set_value(Answer{status, std::move(body)}); });
    });
  } catch (const std::exception& e) {
    return refuse(res, 500, "The action failed.", ErrorShape::Object);
  }
  // The request thread stays blocked while waiting, so the timeout bounds how long one action
  // holds it.
  if (future.wait_for(options.action_timeout) != std::future_status::ready) {
    return refuse(res, 504, "The till did not answer in time.", ErrorShape::Object);
  }
  Answer answer = future.get();
  // Statuses outside 200 to 599 become 500.
  res.status = answer.status >= 200 && answer.status <= 599 ? answer.status : 500;
  res.set_content(dump_json(answer.body), kJson);
}

void UiServer::Impl::bridge(const httplib::Request& req, httplib::Response& res) const {
  if (!writeOk(req, res, ErrorShape::String)) return;
  if (!bodyFits(req, res, ErrorShape::String)) return;
  const auto name = call_name(req.target, "/bridge/");
  if (!name) return refuse(res, 400, "Bad command name.", ErrorShape::String);
  const Json args = req.body.empty() ? Json::object() : Json::parse(req.body, nullptr, false);
  // Invalid JSON is refused here too: it parses to a discarded value, which is not an object.
  if (!args.is_object()) {
    return refuse(res, 400, "The command arguments must be a JSON object.", ErrorShape::String);
  }
  const CommandReply reply = commands.dispatch(state, *name, args);
  // A failed reply gets 422 for a known command and 404 for an unknown one. The body is the
  // reply's value either way.
  res.status = reply.ok ? 200 : commands.has(*name) ? 422 : 404;
  res.set_content(dump_json(reply.value), kJson);
}

void UiServer::Impl::events(const httplib::Request& req, httplib::Response& res) {
  if (!callerOk(req, res, ErrorShape::Object)) return;
  // Each stream holds a request thread for its whole life. That is why the hub caps subscribers
  // and the pool adds one thread per subscriber.
  auto subscription = hub.subscribe();
  if (!subscription) {
    return refuse(res, 503, "Too many push-channel clients.", ErrorShape::Object);
  }
  res.set_header("Cache-Control", "no-store");
  const auto heartbeat = options.heartbeat;
  res.set_chunked_content_provider(
      "text/event-stream", [subscription, heartbeat](std::size_t offset, httplib::DataSink& sink) {
        std::string out;
        if (offset == 0) {
          // Sent at once, so a client knows it is subscribed before any event.
          out = "retry: 2000\n: subscribed\n\n";
        } else {
          // Waits up to the heartbeat interval. An idle interval sends a comment, so the
          // connection keeps showing traffic.
          switch (subscription->wait(heartbeat, out)) {
            case PushHub::Subscription::Wait::Ended:
              // done ends the chunked response, closing the stream once the hub has closed or the
              // subscriber has fallen behind.
              sink.done();
              return true;
            case PushHub::Subscription::Wait::Idle:
              out = ": heartbeat\n\n";
              break;
            case PushHub::Subscription::Wait::Events:
              break;
          }
        }
        // A false return from write, as when the client has gone, stops the stream.
        return sink.write(out.data(), out.size());
      });
}

void UiServer::Impl::routes() {
  // The exact routes are registered before the catch-all GET, so /launch and /events are not
  // looked up as files.
  server.Get("/launch", [this](const auto& req, auto& res) { launch(req, res); });
  server.Get("/events", [this](const auto& req, auto& res) { events(req, res); });
  server.Get(R"(/.*)", [this](const auto& req, auto& res) { serveFile(req, res); });
  server.Post(R"(/api/.*)", [this](const auto& req, auto& res) { action(req, res); });
  server.Post(R"(/bridge/.*)", [this](const auto& req, auto& res) { bridge(req, res); });
  // The library's size cap does not hold for chunked bodies, and the window never sends one:
  // refuse them before a byte of the body is read, and close the connection that carries it.
  server.set_pre_routing_handler([](const auto& req, auto& res) {
    if (!req.has_header("Transfer-Encoding")) return httplib::Server::HandlerResponse::Unhandled;
    refuse(res, 411, "Send the body with a Content-Length.", ErrorShape::Object);
    res.set_header("Connection", "close");
    return httplib::Server::HandlerResponse::Handled;
  });
  // Any exception that escapes a handler becomes a JSON 500 that does not include the exception's
  // message.
  server.set_exception_handler([](const auto&, auto& res, std::exception_ptr) {
    refuse(res, 500, "Internal error.", ErrorShape::Object);
  });
}

UiServer::UiServer(const ContentTable& content, const CommandTable& commands, AppState& state,
                   ApiHandler api, UiServerOptions options)
    : impl_(std::make_unique<Impl>(content, commands, state, std::move(api), std::move(options))) {
  Impl& s = *impl_;
  // With 8 subscribers and 4 request threads the pool has 12 threads, so full push streams still
  // leave 4 for other requests. A request_threads of 0 is raised to 1.
  const std::size_t threads =
      s.options.max_subscribers + std::max<std::size_t>(1, s.options.request_threads);
  s.server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  s.server.set_payload_max_length(s.options.max_body_bytes);
  // A keep-alive connection closes after 100 requests.
  s.server.set_keep_alive_max_count(100);
  // Headers and body go out in separate writes: with Nagle's algorithm the body would wait for
  // the client's delayed acknowledgement, about 40 ms on every answer.
  s.server.set_tcp_nodelay(true);
  // The port is ours alone: no SO_REUSEPORT sharing.
  s.server.set_socket_options([](socket_t) {});
  // An explicit policy in the options overrides the built-in one.
  const std::string csp = s.options.content_security_policy.empty()
                              ? content_security_policy(build_csp_hosts())
                              : s.options.content_security_policy;
  s.server.set_default_headers({{"Content-Security-Policy", csp},
                                {"X-Content-Type-Options", "nosniff"},
                                {"Referrer-Policy", "no-referrer"}});
  s.routes();
}

UiServer::~UiServer() {
  stop();
}

bool UiServer::start(std::string& error) {
  Impl& s = *impl_;
  // Calling start again while the server runs changes nothing.
  if (s.listener.joinable()) return true;
  // Lets the OS choose any free port on the loopback address. port(), origin() and the request
  // checks all read the result.
  s.port = s.server.bind_to_any_port("127.0.0.1");
  if (s.port <= 0) {
    error = "Unable to open the UI server on 127.0.0.1.";
    return false;
  }
  // Captures Impl by reference; stop joins this thread before Impl can be destroyed.
  s.listener = std::thread([&s] { s.server.listen_after_bind(); });
  return true;
}

void UiServer::stop() {
  Impl& s = *impl_;
  // Closed first so that push streams, each waiting a heartbeat at a time, end before the server
  // stops. This runs even when the server was never started, and from then on the hub refuses new
  // subscribers.
  s.hub.close();
  if (s.listener.joinable()) {
    s.server.stop();
    s.listener.join();
  }
}

int UiServer::port() const {
  return impl_->port;
}

std::string UiServer::origin() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::string UiServer::launch_address() const {
  // The token is single-use, so this address grants a session only once. After that, only a
  // browser that holds the cookie gets through.
  return origin() + "/launch?token=" + impl_->launchToken;
}

void UiServer::push(std::string_view event, const Json& data) {
  // The data is serialised with invalid UTF-8 replaced, then queued for every open stream.
  impl_->hub.publish(event, dump_json(data));
}

}  // namespace velmora::host
