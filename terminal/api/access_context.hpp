#pragma once

#include <filesystem>
#include <memory>

#include "terminal/access/audit.hpp"
#include "terminal/access/cash_sessions.hpp"
#include "terminal/access/data_ports.hpp"
#include "terminal/access/login.hpp"
#include "terminal/access/session_keeper.hpp"
#include "terminal/data/key_value_store.hpp"
#include "terminal/data/local_database.hpp"
#include "terminal/data/repositories.hpp"
#include "terminal/runtime/desktop_bridge.hpp"
#include "terminal/runtime/event_loop.hpp"
#include "terminal/state/app_store.hpp"

namespace velmora::api {

// The terminal's data and the logged-in state over it: the key-value store, velmora-pwa with its
// repositories, the AppStore, login and the cash sessions. Lives on the loop thread; built before
// the loop runs, started by the first task of the loop.
class AccessContext {
 public:
  AccessContext(const std::filesystem::path& dataDir, runtime::EventLoop& loop,
                runtime::DesktopBridge& bridge);
  AccessContext(const AccessContext&) = delete;
  AccessContext& operator=(const AccessContext&) = delete;

  // Restores velmora-store, checks the persisted user, lays the native settings copy over the
  // settings and starts the session keeper.
  void startUp();

  data::KeyValueStore& storage() { return *storage_; }
  data::LocalDatabase& database() { return *database_; }
  data::Repositories& repos() { return *repos_; }
  state::AppStore& store() { return *store_; }
  access::AuditTrail& audit() { return *audit_; }
  access::CashSessions& sessions() { return *sessions_; }
  access::Login& login() { return *login_; }
  access::SessionKeeper& keeper() { return *keeper_; }

 private:
  std::unique_ptr<data::KeyValueStore> storage_;
  std::unique_ptr<data::LocalDatabase> database_;
  std::unique_ptr<data::Repositories> repos_;
  access::AccessPorts ports_;
  std::unique_ptr<state::AppStore> store_;
  std::unique_ptr<access::AuditTrail> audit_;
  std::unique_ptr<access::CashSessions> sessions_;
  std::unique_ptr<access::Login> login_;
  std::unique_ptr<access::SessionKeeper> keeper_;
};

}  // namespace velmora::api
