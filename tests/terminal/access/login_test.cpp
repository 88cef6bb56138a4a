/*
 * Tests PIN login through the AccessWorld harness, with the clock started at 09:00 local. Cases
 * cover success with the initial administrator PIN, refusals, failures before and after
 * authentication, logout, resuming a stored session and rechecking a persisted user. A successful
 * login stores or resumes the user's active session before recording auth.login. Results report
 * ok, authenticated and error separately. authenticated tells whether the store was left logged
 * in, even when ok is false.
 */
#include "terminal/access/login.hpp"

#include <gtest/gtest.h>

#include "terminal/data/pos_schema.hpp"
#include "terminal/runtime/console.hpp"
#include "terminal/runtime/moments.hpp"
#include "tests/terminal/access/access_world.hpp"

namespace velmora::access {
namespace {

using runtime::fromLocal;
using testing::AccessWorld;

class LoginTest : public ::testing::Test {
 protected:
  LoginTest() : world(fromLocal(2025, 1, 15, 9)) {}
  AccessWorld world;
};

TEST_F(LoginTest, AdministratorPinLogsInAndOpensASession) {
  world.build();
  const auto result = world.login->loginWithPin(data::initialAdminPin());
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(world.store->isAuthenticated());
  ASSERT_TRUE(world.store->user());
  EXPECT_EQ(world.store->user()->id, "admin-1");
  EXPECT_TRUE(world.store->user()->pin.empty());
  ASSERT_TRUE(world.store->currentSession());
  EXPECT_EQ(world.store->currentSession()->status, "active");
  EXPECT_EQ(world.store->currentSession()->userId, "admin-1");
  // The session is stored before the login is recorded.
  EXPECT_EQ(world.auditActions, (std::vector<std::string>{"session.started", "auth.login"}));
  const auto login = world.auditEntries("auth.login").at(0);
  EXPECT_EQ(login.entityType, "auth");
  EXPECT_EQ(login.entityId, "admin-1");
  EXPECT_EQ(login.actorRole, "admin");
  // The login metadata holds only the login moment in ISO UTC.
  EXPECT_EQ(login.metadata, (Json{{"at", runtime::toIsoUtc(world.time.clock.nowMs())}}));
  EXPECT_EQ(login.severity, "info");
}

TEST_F(LoginTest, RefusedPinsSayCodePinIncorrect) {
  // An inactive user with a well-formed PIN must get the same refusal as an unknown PIN.
  world.addUser("user-off", "4444", "cashier", /*active=*/false);
  world.build();
  // Wrong, inactive, three-digit, five-digit, non-digit and empty PINs all produce one identical
  // message.
  for (const std::string pin : {"0000", "4444", "123", "12345", "12a4", ""}) {
    SCOPED_TRACE(pin);
    const auto result = world.login->loginWithPin(pin);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.authenticated);
    EXPECT_EQ(result.error, "Code PIN incorrect");
  }
  EXPECT_FALSE(world.store->isAuthenticated());
  // Refusals write no audit entry and create no session.
  EXPECT_TRUE(world.auditActions.empty());
  EXPECT_TRUE(world.repos->sessionDB.getAll().empty());
}

TEST_F(LoginTest, DatabaseFailureBeforeLoginIsAnAuthenticationError) {
  // Replaces the PIN lookup with one that throws; build() follows so the login service uses it.
  world.ports.users.getByPin = [](const std::string&) -> std::optional<data::User> {
    throw std::runtime_error("disk I/O error");
  };
  world.build();
  std::vector<std::string> lines;
  // Captures console lines. The previous sink is restored before the expectations run, so later
  // tests log normally.
  auto previous = runtime::setConsoleSink(
      [&](std::string_view, const std::string& line) { lines.push_back(line); });
  const auto result = world.login->loginWithPin("1234");
  runtime::setConsoleSink(previous);
  EXPECT_EQ(result.error, "Erreur d'authentification");
  EXPECT_FALSE(result.authenticated);
  // The underlying error is logged once with its message, while the caller sees only the generic
  // text.
  EXPECT_EQ(lines, (std::vector<std::string>{"Authentication error: disk I/O error"}));
}

TEST_F(LoginTest, FailureAfterLoginLeavesTheUserLoggedIn) {
  world.addUser("user-c", "1111", "cashier");
  // Session creation throws after the PIN check has already succeeded.
  world.ports.sessions.create = [](const data::CashSession&) -> data::CashSession {
    throw std::runtime_error("database is locked");
  };
  world.build();
  auto previous = runtime::setConsoleSink([](std::string_view, const std::string&) {});
  const auto result = world.login->loginWithPin("1111");
  runtime::setConsoleSink(previous);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Erreur d'authentification");
  // The login stands even though ok is false: authenticated is true and the store stays logged in.
  EXPECT_TRUE(result.authenticated);
  EXPECT_TRUE(world.store->isAuthenticated());
}

TEST_F(LoginTest, AuditFailureDoesNotUndoTheLogin) {
  world.addUser("user-c", "1111", "cashier");
  world.build();
  // Stores a session for the cashier beforehand, so the login resumes it instead of creating one.
  world.repos->sessionDB.create(data::CashSession{.userId = "user-c", .userName = "Name user-c"});
  world.auditFails = true;  // resuming writes only auth.login, which may fail quietly
  const auto result = world.login->loginWithPin("1111");
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(world.store->isAuthenticated());
}

TEST_F(LoginTest, LogoutKeepsTheSessionAndALaterLoginResumesIt) {
  world.addUser("user-c", "1111", "cashier");
  world.build();
  ASSERT_TRUE(world.login->loginWithPin("1111").ok);
  const auto first = *world.store->currentSession();
  // Two hours later, well inside the six-hour limit and on the same business day, the user logs
  // out without an audit entry.
  world.time.advance(2 * 3600'000);
  world.login->logout(/*recordAudit=*/false);
  EXPECT_FALSE(world.store->currentSession());
  // Logout drops the session from the store but leaves the stored record active.
  EXPECT_EQ(world.repos->sessionDB.getById(first.id)->status, "active");

  // An hour later the same PIN resumes that session and refreshes its activity, writing only
  // auth.login.
  world.time.advance(3600'000);
  world.auditActions.clear();
  ASSERT_TRUE(world.login->loginWithPin("1111").ok);
  const auto resumed = *world.store->currentSession();
  EXPECT_EQ(resumed.id, first.id);
  EXPECT_EQ(resumed.lastActivityAt->ms, world.time.clock.nowMs());
  EXPECT_EQ(world.auditActions, (std::vector<std::string>{"auth.login"}));
}

TEST_F(LoginTest, LogoutFromSettingsIsRecorded) {
  world.build();
  ASSERT_TRUE(world.login->loginWithPin(data::initialAdminPin()).ok);
  // recordAudit=true writes one auth.logout entry for the user who was logged in.
  world.login->logout(/*recordAudit=*/true);
  ASSERT_EQ(world.auditEntries("auth.logout").size(), 1u);
  EXPECT_EQ(world.auditEntries("auth.logout")[0].entityId, "admin-1");
  EXPECT_FALSE(world.store->isAuthenticated());
}

TEST_F(LoginTest, PersistedUserIsCheckedAgainstTheUserRecords) {
  world.addUser("user-c", "1111", "cashier");
  world.build();
  ASSERT_TRUE(world.login->loginWithPin("1111").ok);

  // Changes the stored user behind the store's back; revalidation picks up the new role.
  auto promoted = *world.repos->userDB.getById("user-c");
  promoted.role = "admin";
  world.repos->userDB.save(promoted);
  world.login->revalidatePersistedUser();
  EXPECT_EQ(world.store->role(), "admin");

  // A deactivated record makes revalidation log the store out.
  promoted.active = false;
  world.repos->userDB.save(promoted);
  world.login->revalidatePersistedUser();
  EXPECT_FALSE(world.store->isAuthenticated());
}

}  // namespace
}  // namespace velmora::access
