#include "terminal/api/app_actions.hpp"

#include "terminal/api/terminal_app.hpp"

namespace velmora::api {

void registerAppActions(ActionTable& table, TerminalApp& app) {
  // The version is the host's, read through the bridge like every host fact.
  table.add("app.info", ActionTable::open(), [&app](const Json&, Reply reply) {
    app.bridge().getVersion([reply](std::string version) {
      reply(ActionResult::ok(Json{{"title", "velmora POS"}, {"version", std::move(version)}}));
    });
  });
}

}  // namespace velmora::api
