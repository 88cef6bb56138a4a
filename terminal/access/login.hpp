#pragma once

#include <string>

#include "terminal/access/audit.hpp"
#include "terminal/access/cash_sessions.hpp"
#include "terminal/access/ports.hpp"
#include "terminal/state/app_store.hpp"

namespace velmora::access {

inline constexpr const char* kWrongPinMessage = "Code PIN incorrect";
inline constexpr const char* kAuthenticationErrorMessage = "Erreur d'authentification";

struct LoginResult {
  bool ok = false;
  std::string error;  // the French message for the screen when not ok
  // True when the user is logged in, even after a later step failed: the till repeats the
  // session step.
  bool authenticated = false;
};

// PIN login and logout. The PIN is never written anywhere but compared by the user records.
class Login {
 public:
  Login(UserRecords users, CashSessions& sessions, AuditTrail& audit, state::AppStore& store);

  // The whole check of four digits: the user found, logged in, the cash session resumed or
  // opened, then "auth.login" written. No attempt limit.
  LoginResult loginWithPin(const std::string& pin);
  // Logs out; the cash session stays open. With recordAudit, "auth.logout" is written first.
  void logout(bool recordAudit);

  // At start: a persisted user is checked against the user records, so that a user removed,
  // deactivated or given another role since keeps no stale rights.
  void revalidatePersistedUser();

 private:
  UserRecords users_;
  CashSessions& sessions_;
  AuditTrail& audit_;
  state::AppStore& store_;
};

// Four decimal digits.
bool isPinShaped(const std::string& pin);

}  // namespace velmora::access
