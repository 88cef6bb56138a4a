/*
 * Adapts the terminal's repositories and key-value store to the access ports by wrapping each
 * repository call in a lambda. The lambdas capture repos and storage by reference, so both must
 * outlive the returned ports and every copy of their functions.
 */
#include "terminal/access/data_ports.hpp"

#include "terminal/data/device_id.hpp"

namespace velmora::access {

AccessPorts bindRepositories(data::Repositories& repos, data::KeyValueStore& storage) {
  AccessPorts ports;
  ports.users.getByPin = [&repos](const std::string& pin) { return repos.userDB.getByPin(pin); };
  ports.users.getById = [&repos](const std::string& id) { return repos.userDB.getById(id); };
  ports.sessions.getActiveByUser = [&repos](const std::string& userId) {
    return repos.sessionDB.getActiveByUser(userId);
  };
  ports.sessions.create = [&repos](const data::CashSession& s) {
    return repos.sessionDB.create(s);
  };
  ports.sessions.touchActivity = [&repos](const std::string& id, runtime::Millis at) {
    return repos.sessionDB.touchActivity(id, at);
  };
  ports.sessions.close = [&repos](const std::string& id, double amount, const std::string& notes,
                                  const std::string& closedBy, const std::string& reason) {
    return repos.sessionDB.close(id, amount, notes, closedBy, reason);
  };
  ports.audit = [&repos](const data::AuditEvent& event) { repos.auditLogDB.log(event); };
  // The device id is read from storage on each call, not once when the ports are bound.
  ports.deviceId = [&storage] { return data::getLocalDeviceId(storage); };
  return ports;
}

}  // namespace velmora::access
