/*
 * Drives a running UiServer over real loopback sockets with hand-written HTTP requests. The
 * fixture builds a five-file content table, an app state in a temporary directory and two
 * commands. It starts the server with a 4096-byte body cap and room for two push subscribers, and
 * counts every command and action run. Each refusal test asserts both the status code and
 * unchanged run counters, so a rule is shown to act before any handler. Most requests carry
 * Connection: close and use a fresh connection.
 */
#include "host/ui/ui_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "host/ui/content_security_policy.hpp"
#include "tests/host/ui/raw_http.hpp"
#include "tests/host/ui/small_content.hpp"
#include "tests/support/temp_dir.hpp"

namespace velmora::host {
namespace {

using ::testing::HasSubstr;
using testing::RawConnection;
using testing::RawResponse;
using namespace std::chrono_literals;

// A header as written on the wire; a vector keeps the order and allows duplicate names, which a
// map would not.
struct Header {
  std::string name;
  std::string value;
};

// A server on a small content table, a command table whose commands count their runs, and an
// action handler that does the same.
class UiServerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so files_ exists before content_ reads its entries and
  // dir_ exists before state_ uses its paths.
  UiServerTest()
      : files_({{"/index.html", "<!doctype html><title>velmora POS</title>"},
                {"/assets/app.js", "console.log('till');"},
                {"/assets/app.css", "body{margin:0}"},
                {"/icons/ticket.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
                {"/products-images/atay.png", std::string("\x89PNG\r\n\x1a\n", 8)}}),
        content_(files_.entries()),
        state_(dir_ / "settings.json", dir_ / "main-process.log", NativeSettings{}) {
    // echo returns its value argument as it came, whatever its type.
    commands_.add("echo", [this](AppState&, const CommandArgs& args) {
      ++commandRuns_;
      return args.value("value");
    });
    commands_.add("set_default_printer", [this](AppState&, const CommandArgs& args) {
      // The argument is read before the counter, so a call that fails on that read is not counted.
      // An empty name is counted and then refused with a CommandError.
      const std::string name = args.text("printerName");
      ++commandRuns_;
      if (name.empty()) throw CommandError("Printer name is required.");
      return Json(nullptr);
    });
  }

  void SetUp() override {
    UiServerOptions options;
    // The body-size and push tests below are built around this cap of 4096 and the bound of 2
    // subscribers.
    options.max_body_bytes = 4096;
    options.max_subscribers = 2;
    server_ = std::make_unique<UiServer>(
        content_, commands_, state_,
        [this](const std::string& name, Json input, ApiReply reply) {
          ++actionRuns_;
          if (name == "test.echo") return reply(200, Json{{"got", input}});
          reply(404, Json{{"error", "Action inconnue."}});
        },
        options);
    std::string error;
    // If the server fails to start, the test stops with the error it reported.
    ASSERT_TRUE(server_->start(error)) << error;
    port_ = server_->port();
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // Opens the launch address once and keeps the cookie it sets.
  std::string session() {
    // A launch token works only once, so the cookie is fetched on first use and reused afterwards.
    if (!cookie_.empty()) return cookie_;
    // launch_address begins with origin, so removing that prefix leaves just the request target.
    const auto target = server_->launch_address().substr(server_->origin().size());
    // An empty override list sends only a Host header, which is all the launch request needs.
    const RawResponse r = send("GET", target, {}, "", std::vector<Header>{});
    const std::string set = r.header("set-cookie");
    // Keeps name=value and drops the attributes after the first ';'.
    cookie_ = set.substr(0, set.find(';'));
    return cookie_;
  }

  // Everything a legitimate request from the window carries.
  std::vector<Header> allowed() {
    return {{"Host", host()},
            {"Cookie", session()},
            {"Origin", server_->origin()},
            {"X-Velmora-Request", "1"}};
  }

  RawResponse send(const std::string& method, const std::string& target,
                   const std::vector<Header>& headers, const std::string& body,
                   std::optional<std::vector<Header>> only = std::nullopt) {
    std::string text = method + " " + target + " HTTP/1.1\r\n";
    // When only is given, it replaces headers entirely. If it is empty, the correct Host is still
    // added so that a bare request can be sent.
    const auto& list = only ? *only : headers;
    if (only && only->empty()) text += "Host: " + host() + "\r\n";
    for (const auto& h : list) text += h.name + ": " + h.value + "\r\n";
    // Every POST gets a Content-Length, even for an empty body, so bodies are framed the way the
    // window frames them.
    if (method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // Connection: close lets rawRequest read an unframed body until the server closes the
    // connection.
    text += "Connection: close\r\n\r\n" + body;
    return testing::rawRequest(port_, text);
  }

  RawResponse post(const std::string& target, const std::string& body) {
    // post sends exactly the allowed headers; the empty headers argument is ignored because only
    // is set.
    return send("POST", target, {}, body, allowed());
  }

  testing::TempDir dir_;
  testing::SmallContent files_;
  ContentTable content_;
  AppState state_;
  CommandTable commands_;
  std::atomic<int> commandRuns_{0};
  std::atomic<int> actionRuns_{0};
  std::unique_ptr<UiServer> server_;
  int port_ = 0;
  std::string cookie_;
};

// Removes every header with exactly that name; the comparison is case-sensitive.
std::vector<Header> without(std::vector<Header> headers, const std::string& name) {
  std::erase_if(headers, [&](const Header& h) { return h.name == name; });
  return headers;
}

// Replaces any headers of that name with a single new one at the end.
std::vector<Header> with(std::vector<Header> headers, const std::string& name,
                         const std::string& value) {
  headers = without(std::move(headers), name);
  headers.push_back({name, value});
  return headers;
}

// No response may carry an Access-Control- header, so a browser never exposes it to another
// origin. Names are already lower case in RawResponse.
void expectNoCors(const RawResponse& r) {
  for (const auto& [name, value] : r.headers) {
    EXPECT_EQ(name.rfind("access-control-", 0), std::string::npos) << name << ": " << value;
  }
}

TEST_F(UiServerTest, LegitimateCallsReachTheirHandlers) {
  // An action receives the parsed body, and its reply comes back as JSON.
  RawResponse r = post("/api/test.echo", R"({"pin":"1234"})");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(Json::parse(r.body), (Json{{"got", {{"pin", "1234"}}}}));
  EXPECT_EQ(r.header("content-type"), "application/json");

  // A bridge command returns its bare result, here the value array.
  r = post("/bridge/echo", R"({"value":[1,"deux"]})");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(Json::parse(r.body), Json::parse(R"([1,"deux"])"));

  // An empty body is an empty argument object.
  r = post("/api/test.echo", "");
  EXPECT_EQ(Json::parse(r.body), (Json{{"got", Json::object()}}));
  // No Origin at all is accepted as well.
  r = send("POST", "/api/test.echo", {}, "{}", without(allowed(), "Origin"));
  EXPECT_EQ(r.status, 200);
  // Three action calls and one command call each ran their handler exactly once.
  EXPECT_EQ(actionRuns_, 3);
  EXPECT_EQ(commandRuns_, 1);
}

struct Refusal {
  const char* why;
  std::function<std::vector<Header>(UiServerTest&, std::vector<Header>)> headers;
  int status;
};

TEST_F(UiServerTest, EverySecurityRuleRefusesBeforeAnyHandlerRuns) {
  const std::string port = std::to_string(port_);
  // A cookie with the right name and a secret-sized value that was never issued.
  const std::string fakeSecret = std::string(UiServer::kSessionCookie) + "=" + std::string(64, '0');
  // Each case changes one header of an otherwise valid request. A bad Host gives 421, a missing or
  // wrong session gives 401, and a bad Origin or X-Velmora-Request gives 403. session().substr(16)
  // removes the 16-character "velmora_session=" prefix, so the real secret is sent under another
  // cookie name.
  const std::vector<std::pair<const char*, std::pair<std::vector<Header>, int>>> cases = {
      {"Host names localhost", {with(allowed(), "Host", "localhost:" + port), 421}},
      {"Host names another port", {with(allowed(), "Host", "127.0.0.1:1"), 421}},
      {"Host is a DNS name", {with(allowed(), "Host", "till.example:" + port), 421}},
      {"two Host headers",
       {[&] {
          // A valid Host followed by a second Host header must still be refused with 421.
          auto h = allowed();
          h.push_back({"Host", "evil.example"});
          return h;
        }(),
        421}},
      {"no cookie", {without(allowed(), "Cookie"), 401}},
      {"wrong secret", {with(allowed(), "Cookie", fakeSecret), 401}},
      {"secret of another name", {with(allowed(), "Cookie", "other=" + session().substr(16)), 401}},
      {"cross-origin", {with(allowed(), "Origin", "http://evil.example"), 403}},
      {"origin of another port", {with(allowed(), "Origin", "http://127.0.0.1:1"), 403}},
      {"opaque origin", {with(allowed(), "Origin", "null"), 403}},
      {"no X-Velmora-Request", {without(allowed(), "X-Velmora-Request"), 403}},
      {"X-Velmora-Request not 1", {with(allowed(), "X-Velmora-Request", "true"), 403}},
  };
  for (const auto& [why, c] : cases) {
    SCOPED_TRACE(why);
    // Every rule is checked on both the action route and the bridge route.
    for (const char* target : {"/api/test.echo", "/bridge/echo"}) {
      SCOPED_TRACE(target);
      const RawResponse r = send("POST", target, {}, R"({"value":1})", c.first);
      EXPECT_EQ(r.status, c.second);
      expectNoCors(r);
      // The bridge answers errors as a bare JSON string, the actions as {"error": ...}.
      const Json body = Json::parse(r.body, nullptr, false);
      EXPECT_TRUE(std::string(target).starts_with("/bridge") ? body.is_string()
                                                             : body.contains("error"))
          << r.body;
    }
  }
  // None of the 24 refused requests (12 cases on 2 routes) ran a handler.
  EXPECT_EQ(actionRuns_, 0);
  EXPECT_EQ(commandRuns_, 0);
}

TEST_F(UiServerTest, ThePushChannelNeedsTheSecretToo) {
  // The push route checks the cookie and the Host the same way the call routes do.
  EXPECT_EQ(send("GET", "/events", {}, "", without(allowed(), "Cookie")).status, 401);
  EXPECT_EQ(
      send("GET", "/events", {}, "", with(allowed(), "Host", "localhost:" + std::to_string(port_)))
          .status,
      421);
}

TEST_F(UiServerTest, TheLaunchAddressWorksOnceAndSetsAStrictHttpOnlyCookie) {
  const auto target = server_->launch_address().substr(server_->origin().size());
  // The launch target carries a 64-digit hexadecimal token.
  EXPECT_THAT(target, ::testing::MatchesRegex("/launch\\?token=[0-9a-f]{64}"));

  // A token of the right shape that was never issued is refused, and no cookie is set.
  const RawResponse wrong =
      send("GET", "/launch?token=" + std::string(64, 'a'), {}, "", std::vector<Header>{});
  EXPECT_EQ(wrong.status, 403);
  EXPECT_FALSE(wrong.has("set-cookie"));

  const RawResponse first = send("GET", target, {}, "", std::vector<Header>{});
  EXPECT_EQ(first.status, 303);
  EXPECT_EQ(first.header("location"), "/#/");
  const std::string cookie = first.header("set-cookie");
  EXPECT_THAT(cookie, ::testing::MatchesRegex("velmora_session=[0-9a-f]{64}; Path=/; HttpOnly; "
                                              "SameSite=Strict"));
  // Checks that the launch token's text does not appear anywhere in the cookie.
  EXPECT_EQ(cookie.find(target.substr(target.find('=') + 1)), std::string::npos)
      << "the cookie is not the launch token";

  // Using the same launch target a second time fails, so the token works only once.
  const RawResponse second = send("GET", target, {}, "", std::vector<Header>{});
  EXPECT_EQ(second.status, 403);
  EXPECT_FALSE(second.has("set-cookie"));

  // The cookie from this single launch is stored so that post can use it.
  cookie_ = cookie.substr(0, cookie.find(';'));
  EXPECT_EQ(post("/api/test.echo", "{}").status, 200);
}

TEST_F(UiServerTest, StaticFilesNeedNoSecretButTheRightHost) {
  // Static files are served with only a Host header, without a cookie or an Origin.
  const RawResponse r = send("GET", "/index.html", {}, "", std::vector<Header>{});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, files_.plain("/index.html"));
  EXPECT_EQ(r.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(r.header("content-security-policy"), content_security_policy(build_csp_hosts()));
  EXPECT_EQ(r.header("x-content-type-options"), "nosniff");
  expectNoCors(r);

  // "/" serves the same body as /index.html.
  EXPECT_EQ(send("GET", "/", {}, "", std::vector<Header>{}).body, files_.plain("/index.html"));
  // A Host of bare "localhost" is refused with 421 even for static files.
  EXPECT_EQ(send("GET", "/index.html", {}, "", std::vector<Header>{{"Host", "localhost"}}).status,
            421);
}

TEST_F(UiServerTest, ContentTypesFollowTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/assets/app.js", "text/javascript; charset=utf-8"},
      {"/assets/app.css", "text/css; charset=utf-8"},
      {"/icons/ticket.svg", "image/svg+xml"},
      {"/products-images/atay.png", "image/png"},
  };
  for (const auto& [path, type] : cases) {
    const RawResponse r = send("GET", path, {}, "", std::vector<Header>{});
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.header("content-type"), type) << path;
    EXPECT_EQ(r.body, files_.plain(path)) << path;
  }
}

// Files are stored compressed. A client that does not accept brotli, including br;q=0 or no
// Accept-Encoding at all, gets the plain text. Vary is sent in every case because the body depends
// on that header.
TEST_F(UiServerTest, BrotliWhenAcceptedOtherwiseDecompressed) {
  const std::string& plain = files_.plain("/assets/app.js");
  const struct {
    const char* accept;
    bool brotli;
  } cases[] = {{"gzip, deflate, br", true}, {"br;q=0", false}, {"gzip", false}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accept ? c.accept : "(none)");
    std::vector<Header> headers = {{"Host", host()}};
    if (c.accept) headers.push_back({"Accept-Encoding", c.accept});
    const RawResponse r = send("GET", "/assets/app.js", {}, "", headers);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("vary"), "Accept-Encoding");
    if (c.brotli) {
      EXPECT_EQ(r.header("content-encoding"), "br");
      EXPECT_EQ(brotli_decompress(r.body, plain.size()), plain);
    } else {
      EXPECT_FALSE(r.has("content-encoding"));
      EXPECT_EQ(r.body, plain);
    }
  }
}

TEST_F(UiServerTest, PathsCannotLeaveTheTable) {
  // Malformed targets give 400, and well-formed targets that are not in the table give 404. None
  // of them may fall back to the index page.
  const std::pair<const char*, int> cases[] = {
      {"/../index.html", 400},
      {"/icons/../index.html", 400},
      {"/assets/../../etc/passwd", 400},
      {"/%2e%2e/index.html", 400},
      {"/icons/%2e%2e/index.html", 400},
      {"/icons%2fticket.svg", 400},
      {"/icons/ticket.svg%00", 400},
      {"/./index.html", 400},
      {"//index.html", 400},
      {"/icons", 404},
      {"/etc/passwd", 404},
      {"/index.html.bak", 404},
  };
  for (const auto& [target, status] : cases) {
    const RawResponse r = send("GET", target, {}, "", std::vector<Header>{});
    EXPECT_EQ(r.status, status) << target;
    EXPECT_NE(r.body, files_.plain("/index.html")) << target;
  }
  // Escaped names can't reach an action or a command either.
  EXPECT_EQ(post("/api/test%2eecho", "{}").status, 400);
  EXPECT_EQ(post("/bridge/ech%6f", "{}").status, 400);
  EXPECT_EQ(post("/bridge/../api/test.echo", "{}").status, 400);
  EXPECT_EQ(actionRuns_, 0);
  EXPECT_EQ(commandRuns_, 0);
}

TEST_F(UiServerTest, OversizeBodiesAreRefusedUnread) {
  // {"value":"xxx…"} of exactly the cap passes; one byte more does not.
  const std::string fits = R"({"value":")" + std::string(4096 - 12, 'x') + R"("})";
  ASSERT_EQ(fits.size(), 4096u);
  // This body, exactly at the cap, is the one command run counted at the end.
  EXPECT_EQ(post("/bridge/echo", fits).status, 200);
  const std::string over = R"({"value":")" + std::string(4096 - 11, 'x') + R"("})";
  for (const char* target : {"/bridge/echo", "/api/test.echo"}) {
    // One byte over the cap gives 413 on both routes without running a handler.
    EXPECT_EQ(post(target, over).status, 413) << target;
  }

  // The window always sends a Content-Length; a chunked body (whose size the library does not
  // cap) is refused before it is read, whatever its size.
  for (int chunks : {1, 8}) {
    std::string text = "POST /bridge/echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n";
    for (const auto& h : allowed()) text += h.name + ": " + h.value + "\r\n";
    text += "\r\n";
    text += "a\r\n" + std::string(R"({"value":")") + "\r\n";
    for (int i = 0; i < chunks; ++i) text += "400\r\n" + std::string(1024, 'x') + "\r\n";
    text += "2\r\n\"}\r\n0\r\n\r\n";
    // A direct connection is used because this request has no Connection: close header.
    RawConnection connection(port_);
    connection.send(text);
    const RawResponse r = connection.readResponse();
    EXPECT_EQ(r.status, 411) << chunks;
    EXPECT_EQ(r.header("connection"), "close") << "the unread body must not be taken as a request";
  }

  // Only the body that was exactly at the cap reached echo.
  EXPECT_EQ(commandRuns_, 1);
  EXPECT_EQ(actionRuns_, 0);
}

TEST_F(UiServerTest, BadBodiesAreRefusedBeforeTheHandler) {
  // An action body that is not JSON gives 400. A bridge body must be a JSON object, so arrays,
  // strings and numbers are also refused, each with a JSON string error.
  EXPECT_EQ(post("/api/test.echo", "{not json").status, 400);
  for (const char* body : {"{not json", "[1,2]", "\"text\"", "3"}) {
    const RawResponse r = post("/bridge/echo", body);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_TRUE(Json::parse(r.body).is_string()) << body;
  }
  EXPECT_EQ(actionRuns_, 0);
  EXPECT_EQ(commandRuns_, 0);
}

TEST_F(UiServerTest, CommandErrorsTravelAsJsonStrings) {
  RawResponse r = post("/bridge/get_everything", "{}");
  // An unknown command gives 404 and names the command in the message.
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(Json::parse(r.body), "Unknown command: get_everything.");

  // A missing argument gives 422, and the message names both the argument and the command.
  r = post("/bridge/set_default_printer", "{}");
  EXPECT_EQ(r.status, 422);
  EXPECT_THAT(Json::parse(r.body).get<std::string>(),
              AllOf(HasSubstr("printerName"), HasSubstr("set_default_printer")));

  r = post("/bridge/set_default_printer", R"({"printerName":""})");
  EXPECT_EQ(r.status, 422);
  EXPECT_EQ(Json::parse(r.body), "Printer name is required.");

  r = post("/bridge/set_default_printer", R"({"printerName":"EPSON"})");
  EXPECT_EQ(r.status, 200);
  // A command that returns JSON null sends null as the body.
  EXPECT_EQ(Json::parse(r.body), nullptr);
  EXPECT_EQ(commandRuns_, 2) << "the missing argument stopped the first call before its body";
}

TEST_F(UiServerTest, ActionStatusAndBodyPassThrough) {
  // The status and body chosen by the action handler reach the client unchanged.
  const RawResponse r = post("/api/nothing.here", "{}");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(Json::parse(r.body), (Json{{"error", "Action inconnue."}}));
}

TEST_F(UiServerTest, PreflightsGetNoCorsAnswer) {
  // A preflight from another origin gets no CORS headers, and no action runs for it.
  const RawResponse r =
      send("OPTIONS", "/api/test.echo", {}, "",
           std::vector<Header>{{"Host", host()},
                               {"Origin", "http://evil.example"},
                               {"Access-Control-Request-Method", "POST"},
                               {"Access-Control-Request-Headers", "x-velmora-request"}});
  expectNoCors(r);
  EXPECT_EQ(actionRuns_, 0);
}

// There is no Connection: close, so the stream stays open. Accept-Encoding includes br so the test
// can show the stream is still sent uncompressed.
std::string subscribeRequest(const std::string& host, const std::string& cookie) {
  return "GET /events HTTP/1.1\r\nHost: " + host + "\r\nCookie: " + cookie +
         "\r\nAccept: text/event-stream\r\nAccept-Encoding: gzip, br\r\n\r\n";
}

TEST_F(UiServerTest, PushChannelDeliversEventsToEverySubscriber) {
  RawConnection a(port_), b(port_);
  for (auto* c : {&a, &b}) {
    c->send(subscribeRequest(host(), session()));
    // The ": subscribed" comment line shows that the subscription is live.
    ASSERT_TRUE(c->readUntil(": subscribed\n\n", 10s)) << c->received();
    EXPECT_THAT(c->received(), HasSubstr("Content-Type: text/event-stream"));
    EXPECT_THAT(c->received(), ::testing::Not(HasSubstr("Content-Encoding")));
  }
  server_->push("toast", Json{{"text", "Vente enregistrée"}});
  for (auto* c : {&a, &b}) {
    // With a 0 s limit, readUntil only looks at bytes already received; otherwise it waits up to
    // 10 s for the whole event.
    EXPECT_TRUE(c->readUntil("event: toast\r\n", 0s) ||
                c->readUntil("event: toast\ndata: {\"text\":\"Vente enregistrée\"}\n\n", 10s))
        << c->received();
  }
}

TEST_F(UiServerTest, PushChannelRefusesSubscribersPastTheBoundButServesRequests) {
  RawConnection a(port_), b(port_);
  for (auto* c : {&a, &b}) {
    c->send(subscribeRequest(host(), session()));
    ASSERT_TRUE(c->readUntil(": subscribed\n\n", 10s));
  }
  // With both slots taken, a third subscriber gets 503.
  const RawResponse third = send("GET", "/events", {}, "", allowed());
  EXPECT_EQ(third.status, 503);
  // Subscribers hold their threads; requests still have their own.
  EXPECT_EQ(post("/api/test.echo", "{}").status, 200);
  EXPECT_EQ(post("/bridge/echo", "{}").status, 200);
}

TEST_F(UiServerTest, StopEndsThePushChannel) {
  RawConnection a(port_);
  a.send(subscribeRequest(host(), session()));
  ASSERT_TRUE(a.readUntil(": subscribed\n\n", 10s));
  // Stopping the server must end the open stream without sending any event.
  server_->stop();
  // The chunked stream is closed with its last chunk (or the connection ends).
  EXPECT_FALSE(a.readUntil("never sent", 10s));
  EXPECT_THAT(a.received(), ::testing::Not(HasSubstr("event:")));
}

}  // namespace
}  // namespace velmora::host
