/*
 * Implements PIN login, logout, and a start-up check of the persisted user against the user
 * records; all of these change the app store. loginWithPin marks the store as logged in before it
 * opens the cash session and writes the audit entry. A failure in those later steps therefore
 * leaves the user authenticated while the result reports an error.
 */
#include "terminal/access/login.hpp"

#include <exception>

#include "terminal/runtime/console.hpp"

namespace velmora::access {

bool isPinShaped(const std::string& pin) {
  // The length is checked first. Only ASCII '0' to '9' count, so for example "12a4" or "123" is
  // refused.
  if (pin.size() != PIN_LENGTH) return false;
  for (const char c : pin) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

Login::Login(UserRecords users, CashSessions& sessions, AuditTrail& audit, state::AppStore& store)
    : users_(std::move(users)), sessions_(sessions), audit_(audit), store_(store) {}

LoginResult Login::loginWithPin(const std::string& pin) {
  LoginResult result;
  try {
    // Anything but four digits can match no user; it is not looked up at all.
    const auto user = isPinShaped(pin) ? users_.getByPin(pin) : std::nullopt;
    if (!user || !user->active) {
      // An unknown PIN and an inactive user get the same message.
      result.error = kWrongPinMessage;
      return result;
    }
    store_.login(*user);
    result.authenticated = true;
    store_.setCurrentSession(sessions_.resumeOrOpenSession(*user));
    audit_.authLogin(*user, sessions_.clock().nowMs());
    result.ok = true;
  } catch (const std::exception& e) {
    runtime::consoleError("Authentication error:", e.what());
    result.error = kAuthenticationErrorMessage;
    // The flag is read back from the store, so a failure after store_.login still reports
    // authenticated as true.
    result.authenticated = store_.isAuthenticated();
  }
  return result;
}

void Login::logout(bool recordAudit) {
  // The audit entry needs the user, so it is written before the store drops them.
  if (recordAudit && store_.user()) audit_.authLogout(*store_.user(), sessions_.clock().nowMs());
  store_.logout();
}

void Login::revalidatePersistedUser() {
  if (!store_.isAuthenticated() || !store_.user()) return;
  try {
    auto current = users_.getById(store_.user()->id);
    if (!current || !current->active) {
      store_.logout();
      return;
    }
    // A changed name or role logs in the fresh record; an unchanged user leaves the store as it
    // is.
    if (current->role != store_.user()->role || current->name != store_.user()->name) {
      store_.login(*current);
    }
  } catch (const std::exception& e) {
    // The database could not say: keep the persisted user, as the till did before this check.
    runtime::consoleWarn("[auth] Unable to check the persisted user:", e.what());
  }
}

}  // namespace velmora::access
