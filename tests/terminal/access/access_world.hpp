#pragma once

#include <memory>
#include <string>
#include <vector>

#include "terminal/access/audit.hpp"
#include "terminal/access/cash_sessions.hpp"
#include "terminal/access/data_ports.hpp"
#include "terminal/access/login.hpp"
#include "terminal/access/roles.hpp"
#include "terminal/access/session_keeper.hpp"
#include "terminal/data/key_value_store.hpp"
#include "terminal/data/local_database.hpp"
#include "terminal/data/repositories.hpp"
#include "terminal/state/app_store.hpp"
#include "tests/support/manual_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace velmora::access::testing {

using velmora::testing::TempDir;
using velmora::testing::VirtualTime;

// A real database in a temporary folder, the till's state, and login and cash sessions over them,
// on a loop in virtual time. The ports can be swapped for failing ones before use.
struct AccessWorld {
  explicit AccessWorld(runtime::Millis start) : time(start) {
    db = std::make_unique<data::LocalDatabase>(dir / "velmora-pwa.sqlite", time.clock);
    repos = std::make_unique<data::Repositories>(*db);
    ports = bindRepositories(*repos, storage);
    // Every audit write is seen in order, then stored for real.
    auto realAudit = ports.audit;
    ports.audit = [this, realAudit](const data::AuditEvent& event) {
      if (auditFails) throw std::runtime_error("audit store unavailable");
      auditActions.push_back(event.actionType);
      realAudit(event);
    };
  }

  // Builds the services from the ports as they are now.
  void build() {
    store = std::make_unique<state::AppStore>(
        state::StateSlot{
            [this] { return storage.read(state::AppStore::kStorageKey); },
            [this](const std::string& text) { storage.write(state::AppStore::kStorageKey, text); }},
        hasCapabilityNamed, nullptr);
    audit = std::make_unique<AuditTrail>(ports.audit);
    sessions = std::make_unique<CashSessions>(ports.sessions, *audit, ports.deviceId, time.clock);
    login = std::make_unique<Login>(ports.users, *sessions, *audit, *store);
    keeper = std::make_unique<SessionKeeper>(time.loop, *sessions, *store);
  }

  data::User addUser(const std::string& id, const std::string& pin, const std::string& role,
                     bool active = true) {
    data::User u;
    u.id = id;
    u.name = "Name " + id;
    u.pin = pin;
    u.role = role;
    u.active = active;
    repos->userDB.save(u);
    return u;
  }

  std::vector<data::AuditLog> auditEntries(const std::string& action) {
    std::vector<data::AuditLog> out;
    for (auto& e : repos->auditLogDB.getAll()) {
      if (e.actionType == action) out.push_back(e);
    }
    return out;
  }

  VirtualTime time;
  TempDir dir;
  data::MemoryKeyValueStore storage;
  std::unique_ptr<data::LocalDatabase> db;
  std::unique_ptr<data::Repositories> repos;
  AccessPorts ports;
  bool auditFails = false;
  std::vector<std::string> auditActions;

  std::unique_ptr<state::AppStore> store;
  std::unique_ptr<AuditTrail> audit;
  std::unique_ptr<CashSessions> sessions;
  std::unique_ptr<Login> login;
  std::unique_ptr<SessionKeeper> keeper;
};

}  // namespace velmora::access::testing
