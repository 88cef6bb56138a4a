// The UI server over loopback: a static file, a terminal action and a host command, each a full
// HTTP round trip on a kept-alive connection.
#include <benchmark/benchmark.h>
#include <brotli/encode.h>
#include <httplib.h>

#include <filesystem>
#include <memory>

#include "bench/ui_latency.hpp"
#include "host/settings/settings_commands.hpp"
#include "host/ui/ui_server.hpp"
#include "terminal/api/terminal_app.hpp"

namespace {

using namespace velmora;

// size goes in as the buffer capacity and comes back as the number of bytes written, which resize
// then keeps.
std::string compressed(const std::string& plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// A script of the size of the bundled screens (about 40 KiB), made of varied text so that it
// compresses like code rather than like one repeated byte.
std::string scriptText() {
  std::string text;
  // Each pass appends one numbered function until the text reaches 40 KiB. The multiplier cycles 1
  // to 7 (i=6 gives 7, i=7 gives 1), so no line repeats exactly.
  for (int i = 0; text.size() < 40 * 1024; ++i) {
    text += "function screen" + std::to_string(i) + "(p){return p.items.map((x)=>x.price*" +
            std::to_string(i % 7 + 1) + ").reduce((a,b)=>a+b," + std::to_string(i) + ");}\n";
  }
  return text;
}

// The whole process minus the window: content table, command table, terminal, server.
struct Till {
  // The server gets references to content, commands and state, and the two lambdas use state,
  // commands and terminal, so each of these is built before the server.
  Till() {
    script = scriptText();
    packed = compressed(script);
    // The entry holds a raw pointer into packed with both the compressed and the plain size, so
    // packed must not change while the table exists.
    entries.push_back(host::ContentEntry{"/assets/app.js",
                                         reinterpret_cast<const unsigned char*>(packed.data()),
                                         packed.size(), script.size()});
    content = std::make_unique<host::ContentTable>(entries);
    // The process id keeps concurrent runs from sharing one settings file or log.
    folder =
        std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    state = std::make_unique<host::AppState>(folder / "settings.json", folder / "main-process.log",
                                             host::NativeSettings{});
    host::register_settings_commands(commands);
    api::TerminalConfig config;
    config.dataDir = folder / "terminal";
    // Terminal bridge calls go through the same command table the server uses; a failure reply is
    // turned into a BridgeReply carrying its message text.
    config.bridge = [this](const std::string& command, const Json& args) {
      const auto reply = commands.dispatch(*state, command, args);
      return reply.ok ? runtime::BridgeReply::success(reply.value)
                      : runtime::BridgeReply::failure(reply.error());
    };
    terminal = std::make_unique<api::TerminalApp>(std::move(config));
    terminal->start();
    server = std::make_unique<host::UiServer>(
        *content, commands, *state,
        [this](const std::string& name, Json input, host::ApiReply reply) {
          terminal->callAction(name, std::move(input), [reply](api::ActionResult r) {
            reply(r.status, std::move(r.body));
          });
        });
    std::string error;
    // A start failure throws out of the constructor, so the static in till() is never built and
    // the benchmark fails.
    if (!server->start(error)) throw std::runtime_error(error);
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);  // as a browser does
    // The launch address is absolute; stripping the origin leaves the path this client requests,
    // and that response sets the session cookie.
    auto launched = client->Get(server->launch_address().substr(server->origin().size()).c_str());
    const std::string cookie = launched->get_header_value("Set-Cookie");
    // Only the name=value part before the first ';' is replayed. The cookie and X-Velmora-Request
    // go with every API and bridge request.
    headers = {{"Cookie", cookie.substr(0, cookie.find(';'))}, {"X-Velmora-Request", "1"}};
  }
  // Teardown runs in reverse: the client closes first, then the server and the terminal stop, and
  // the folder is removed last, after the writers are gone.
  ~Till() {
    client.reset();
    server->stop();
    terminal->stop();
    std::filesystem::remove_all(folder);
  }

  std::string script, packed;
  std::vector<host::ContentEntry> entries;
  std::unique_ptr<host::ContentTable> content;
  std::filesystem::path folder;
  std::unique_ptr<host::AppState> state;
  host::CommandTable commands;
  std::unique_ptr<api::TerminalApp> terminal;
  std::unique_ptr<host::UiServer> server;
  std::unique_ptr<httplib::Client> client;
  httplib::Headers headers;
};

// A function-local static: built by the first benchmark that calls it, shared by all of them so
// the connection stays alive, and destroyed at exit.
Till& till() {
  static Till instance;
  return instance;
}

// A request with no response or with any status other than 200 marks the run as failed with this
// message.
void check(const httplib::Result& r, benchmark::State& state) {
  if (!r || r->status != 200) state.SkipWithError("request failed");
}

void BM_StaticFile(benchmark::State& state) {
  Till& t = till();
  // Arg 0 asks for identity and 1 offers gzip and br. With decompression off, the body is measured
  // as sent.
  const bool brotli = state.range(0) == 1;
  const httplib::Headers accept = {{"Accept-Encoding", brotli ? "gzip, br" : "identity"}};
  t.client->set_decompress(false);
  bench::Latencies latencies;
  std::size_t bytes = 0;
  for (auto _ : state) {
    latencies.time([&] {
      auto r = t.client->Get("/assets/app.js", accept);
      check(r, state);
      // Only the last response's size is kept and reported as body_bytes.
      if (r) bytes = r->body.size();
    });
  }
  latencies.report(state);
  state.counters["body_bytes"] = static_cast<double>(bytes);
  state.SetLabel(brotli ? "br" : "identity");
}
// Real time is used because the work happens on the server's threads, not on this thread's CPU.
BENCHMARK(BM_StaticFile)->Arg(0)->Arg(1)->UseRealTime();

void BM_ApiRoundTrip(benchmark::State& state) {
  Till& t = till();
  bench::Latencies latencies;
  for (auto _ : state) {
    latencies.time([&] {
      // The /api/ path goes through the action handler to the terminal, with the session headers.
      check(t.client->Post("/api/app.info", t.headers, "{}", "application/json"), state);
    });
  }
  latencies.report(state);
}
BENCHMARK(BM_ApiRoundTrip)->UseRealTime();

void BM_BridgeRoundTrip(benchmark::State& state) {
  Till& t = till();
  bench::Latencies latencies;
  for (auto _ : state) {
    latencies.time([&] {
      // A host command named in the path, sent with the same session headers.
      check(t.client->Post("/bridge/get_app_version", t.headers, "{}", "application/json"), state);
    });
  }
  latencies.report(state);
}
BENCHMARK(BM_BridgeRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
