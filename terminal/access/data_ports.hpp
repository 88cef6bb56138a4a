#pragma once

#include "terminal/access/ports.hpp"
#include "terminal/data/key_value_store.hpp"
#include "terminal/data/repositories.hpp"

namespace velmora::access {

struct AccessPorts {
  UserRecords users;
  SessionRecords sessions;
  AuditLogWrite audit;
  DeviceIdSource deviceId;
};

// The ports bound to the terminal's repositories and key-value store (which must outlive them).
AccessPorts bindRepositories(data::Repositories& repos, data::KeyValueStore& storage);

}  // namespace velmora::access
