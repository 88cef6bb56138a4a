// velmora-pos: the till's desktop process. Builds the host (command table, settings, auto-start),
// starts the terminal half and the UI server that joins them, then shows the window — or, with
// --serve, prints the launch address and serves until it is asked to stop.
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "host/core/app_info.hpp"
#include "host/core/app_state.hpp"
#include "host/core/command_table.hpp"
#include "host/core/folders.hpp"
#include "host/platform/window_shell.hpp"
#include "host/printing/printing_commands.hpp"
#include "host/settings/settings_commands.hpp"
#include "host/settings/settings_store.hpp"
#include "host/ui/embedded_content.hpp"
#include "host/ui/ui_server.hpp"
#include "terminal/api/terminal_app.hpp"

namespace {

using namespace velmora;

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

struct Options {
  bool serve = false;
  bool help = false;
  bool version = false;
  std::string unknown;
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--serve") {
      options.serve = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (options.unknown.empty()) {
      options.unknown = arg;
    }
  }
  return options;
}

void print_usage(std::ostream& out) {
  out << "Usage: velmora-pos [--serve]\n"
         "\n"
         "Starts the till in a full-screen window.\n"
         "\n"
         "  --serve    open no window: print the launch address (http://127.0.0.1:...) on one\n"
         "             line and serve the till to a browser until SIGINT or SIGTERM\n"
         "  --version  print the version and exit\n"
         "  --help     print this help and exit\n"
         "\n"
         "Data and logs live under $XDG_DATA_HOME/org.velmora.desk (else\n"
         "~/.local/share/org.velmora.desk); the auto-start entry under "
         "$XDG_CONFIG_HOME/autostart.\n";
}

// Start-up step 1: what the process is made of, built before anything runs.
struct AppContext {
  std::unique_ptr<host::ContentTable> content;
  host::platform::WindowOptions window;
};

AppContext build_context() {
  AppContext context;
  context.content = std::make_unique<host::ContentTable>(host::embedded_content());
  context.window.title = host::kProductTitle;
  return context;
}

runtime::BridgeTransport bridge_to(const host::CommandTable& commands, host::AppState& state) {
  return [&commands, &state](const std::string& command, const Json& args) {
    const host::CommandReply reply = commands.dispatch(state, command, args);
    return reply.ok ? runtime::BridgeReply::success(reply.value)
                    : runtime::BridgeReply::failure(reply.error());
  };
}

host::ApiHandler actions_of(api::TerminalApp& terminal) {
  return [&terminal](const std::string& name, Json input, host::ApiReply reply) {
    terminal.callAction(name, std::move(input), [reply = std::move(reply)](api::ActionResult r) {
      reply(r.status, std::move(r.body));
    });
  };
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  if (!options.unknown.empty()) {
    std::cerr << "velmora-pos: unknown option " << options.unknown << "\n\n";
    print_usage(std::cerr);
    return 2;
  }
  if (options.help) {
    print_usage(std::cout);
    return 0;
  }
  if (options.version) {
    std::cout << host::kProductTitle << " " << host::kAppVersion << "\n";
    return 0;
  }
  // Before any thread exists, so that every thread leaves the stop signals to the main one.
  if (options.serve) host::platform::hold_stop_requests();

  // 1. The application context, on a thread with a stack big enough for the toolkit's needs.
  AppContext context;
  std::string failure;
  const bool ran = host::platform::run_with_stack(kContextStackBytes, [&] {
    try {
      context = build_context();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  if (!ran) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return 1;
  }
  if (!failure.empty()) {
    std::cerr << "velmora-pos: " << failure << "\n";
    return 1;
  }

  // 2. The command table.
  host::CommandTable commands;
  host::register_settings_commands(commands);
  host::register_printing_commands(commands);

  // 3-5. Folders, settings.json, AppState.
  const host::HostPaths paths = host::resolve_host_paths();
  host::AppState state(paths.settings_path, paths.log_path,
                       host::load_settings(paths.settings_path));

  // 6. The auto-start preference; a failure is logged and start-up goes on.
  host::apply_startup_auto_start(state);

  // The terminal half, reaching the host only through the command table.
  api::TerminalConfig config;
  config.dataDir = paths.settings_path.parent_path() / "terminal";
  config.bridge = bridge_to(commands, state);
  api::TerminalApp terminal(std::move(config));
  terminal.start();

  host::UiServer server(*context.content, commands, state, actions_of(terminal));
  if (!server.start(failure)) {
    std::cerr << "velmora-pos: " << failure << "\n";
    return 1;
  }
  terminal.setPushSink(
      [&server](const std::string& event, const Json& data) { server.push(event, data); });

  // 7. The window on the launch address, or the address for a browser.
  int status = 0;
  if (options.serve) {
    std::cout << server.launch_address() << std::endl;
    host::platform::wait_for_stop_request();
  } else {
    context.window.url = server.launch_address();
    if (!host::platform::run_window(context.window, failure)) {
      std::cerr << "velmora-pos: " << failure << " Use --serve to open the till in a browser.\n";
      status = 1;
    }
  }

  terminal.setPushSink(nullptr);
  server.stop();
  terminal.stop();
  return status;
}
