/*
 * Tests the application store against an in-memory storage slot, a role check that grants editing
 * capabilities only to "admin", and a desktop bridge whose host runs inline while its replies come
 * back through the virtual-time loop. Each test builds a store with makeStore, optionally logs a
 * user in, then checks settings, the persisted text, the host calls or subscriber counts. The
 * fixture records every host command in calls, counts successful storage writes in writes and
 * keeps the last written text in stored, so a test can compare values before and after an action.
 * Host failures and storage refusals are switched on through hostDown and storageRefuses before
 * the store acts.
 */
#include "terminal/state/app_store.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "terminal/runtime/console.hpp"
#include "tests/support/manual_clock.hpp"

namespace velmora::state {
namespace {

// Runs blocking work at once on the calling thread; its answer still goes through the loop.
class InlineExecutor final : public runtime::Executor {
 public:
  void submit(std::function<void()> work) override { work(); }
};

// Only administrators edit settings or the catalogue in this fixture's world.
bool adminOnly(std::string_view role, std::string_view capability) {
  // Any other role, or an admin asking for a capability outside these three, is refused; the
  // "owner" and "waiter" cases rely on that.
  return role == "admin" && (capability == "edit_settings" || capability == "manage_products" ||
                             capability == "manage_categories");
}

// Id, name and role all come from the role, so "cashier" gives id "user-cashier"; the fixed PIN
// lets tests search the stored text for it.
data::User userWithRole(std::string role) {
  data::User u;
  u.id = "user-" + role;
  u.name = role;
  u.pin = "1234";
  u.role = std::move(role);
  return u;
}

class AppStoreTest : public ::testing::Test {
 protected:
  // The bridge hands each command to host() and delivers the reply on time.loop, with the inline
  // executor doing the blocking part.
  AppStoreTest()
      : bridge([this](const std::string& command, const Json& args) { return host(command, args); },
               time.loop, workers) {}

  // While hostDown is set every command fails. Otherwise get_settings returns the whole native
  // object, set_settings replaces it with args["settings"], and anything else fails.
  runtime::BridgeReply host(const std::string& command, const Json& args) {
    calls.push_back(command);
    if (hostDown) return runtime::BridgeReply::failure("Unable to read settings right now.");
    if (command == "get_settings") return runtime::BridgeReply::success(native);
    if (command == "set_settings") {
      native = args.at("settings");
      return runtime::BridgeReply::success(nullptr);
    }
    return runtime::BridgeReply::failure("unknown command");
  }

  // Reads return the last text written, or an empty optional before any write. When storageRefuses
  // is set the writer throws before assigning, so a refused write leaves stored unchanged and does
  // not count in writes.
  StateSlot slot() {
    return StateSlot{[this]() -> std::optional<std::string> { return stored; },
                     [this](const std::string& text) {
                       if (storageRefuses) throw std::runtime_error("QuotaExceededError");
                       stored = text;
                       ++writes;
                     }};
  }

  // Each call builds a fresh store over the same slot and bridge, so text written by one store can
  // be restored by the next within a test.
  AppStore makeStore() { return AppStore(slot(), adminOnly, &bridge); }

  testing::VirtualTime time;
  InlineExecutor workers;
  runtime::DesktopBridge bridge;
  // The host copy has members of its own beside app_settings, which starts null; later tests check
  // that those members survive a write.
  Json native =
      Json{{"print_mode", "raw"}, {"auto_start_enabled", true}, {"app_settings", nullptr}};
  bool hostDown = false;
  std::vector<std::string> calls;
  std::optional<std::string> stored;
  bool storageRefuses = false;
  int writes = 0;
};

TEST_F(AppStoreTest, NonEditorsChangeOnlyTheirTwoSwitches) {
  struct Case {
    const char* name;
    std::optional<std::string> role;
    Json patch;
    std::vector<std::string> taken;
  };
  // taken lists the keys updateSettings reports as applied, in the order it returns them. A value
  // of the wrong JSON type is dropped even for the admin, such as text given for a boolean or a
  // number.
  const Case cases[] = {
      {"cashier tax rate", "cashier", Json{{"taxRate", 20}}, {}},
      {"cashier sound",
       "cashier",
       Json{{"soundEnabled", false}, {"taxRate", 20}},
       {"soundEnabled"}},
      {"cashier sound as text", "cashier", Json{{"soundEnabled", "false"}}, {}},
      {"nobody header",
       std::nullopt,
       Json{{"fullscreenHeaderHidden", true}},
       {"fullscreenHeaderHidden"}},
      {"nobody shop", std::nullopt, Json{{"shopName", "X"}}, {}},
      {"unknown role", "owner", Json{{"shopName", "X"}}, {}},
      {"admin anything",
       "admin",
       Json{{"taxRate", 20}, {"shopName", "X"}},
       {"shopName", "taxRate"}},
      {"admin wrong type", "admin", Json{{"taxRate", "20"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store per case keeps one case's login and settings from leaking into the next.
    AppStore store = makeStore();
    if (c.role) store.login(userWithRole(*c.role));
    const int writesBefore = writes;
    const AppSettings before = store.settings();
    EXPECT_EQ(store.updateSettings(c.patch), c.taken);
    // The expected settings lay only the taken keys over the settings from before the update, so a
    // key the store applied without reporting it shows up as a mismatch.
    AppSettings expected = before;
    Json only = Json::object();
    // With nothing taken, only stays an empty object and expected equals before.
    for (const auto& k : c.taken) only[k] = c.patch[k];
    layOver(expected, only);
    EXPECT_EQ(store.settings(), expected);
    // Nothing taken: nothing written anywhere.
    EXPECT_EQ(writes - writesBefore, c.taken.empty() ? 0 : 1);
  }
}

TEST_F(AppStoreTest, SettingsChangeReachesTheNativeCopyWithoutWaiting) {
  AppStore store = makeStore();
  store.login(userWithRole("admin"));
  // Host traffic caused by login is dropped so that only the update's own commands are compared.
  calls.clear();
  store.updateSettings(Json{{"shopName", "Cafe Atlas"}, {"telegramBotToken", "42:tok"}});
  // Applied at once; the host hears of it when the loop runs its answers.
  EXPECT_EQ(store.settings().shopName, "Cafe Atlas");
  time.runReady();
  // The store reads the host settings before writing them back, which is how the host's other
  // members are kept.
  EXPECT_EQ(calls, (std::vector<std::string>{"get_settings", "set_settings"}));
  EXPECT_EQ(native["print_mode"], "raw");  // the host's own members stay
  EXPECT_EQ(native["app_settings"]["shopName"], "Cafe Atlas");
  // app_settings receives the full settings object, with as many members as the defaults, not only
  // the patched keys.
  EXPECT_EQ(native["app_settings"].size(), toJson(DEFAULT_APP_SETTINGS).size());
  // The token goes to the host, which protects it, never to velmora-store.
  EXPECT_EQ(native["app_settings"]["telegramBotToken"], "42:tok");
  ASSERT_TRUE(stored);
  // The in-memory settings and the host copy hold the token, but the persisted text must not
  // contain it.
  EXPECT_EQ(stored->find("42:tok"), std::string::npos);
}

// With the host failing, the read fails and no set_settings follows, while the in-memory change
// still stands.
TEST_F(AppStoreTest, NativeWriteIsSkippedWhenTheHostCannotBeRead) {
  hostDown = true;
  AppStore store = makeStore();
  store.login(userWithRole("admin"));
  store.updateSettings(Json{{"currency", "EUR"}});
  time.runReady();
  EXPECT_EQ(calls, (std::vector<std::string>{"get_settings"}));
  EXPECT_EQ(store.settings().currency, "EUR");
}

TEST_F(AppStoreTest, RestoreLaysStoredSettingsOverDefaultsAndNativeWins) {
  Json storedSettings = toJson(DEFAULT_APP_SETTINGS);
  // Restore must fill the missing member from the defaults, which here gives maxPendingOrders the
  // value 10.
  storedSettings.erase("maxPendingOrders");  // written by an earlier version
  storedSettings["shopName"] = "Local";
  storedSettings["currency"] = "EUR";
  storedSettings["telegramBotToken"] = "old:plain";  // an earlier version kept it here
  stored = Json{
      {"state",
       {{"settings", storedSettings},
        {"user", Json(userWithRole("cashier"))},
        {"isAuthenticated", true},
        {"currentSession", nullptr}}},
      {"version",
       0}}.dump();
  // The host copy sets only shopName, so after hydration shopName comes from the host while
  // currency keeps the stored "EUR".
  native["app_settings"] = Json{{"shopName", "Native"}};

  AppStore store = makeStore();
  store.restore();
  EXPECT_EQ(store.settings().maxPendingOrders, 10);
  EXPECT_EQ(store.settings().shopName, "Local");
  // Restore keeps the stored token in memory; only the rewrite after hydration removes it from
  // storage.
  EXPECT_EQ(store.settings().telegramBotToken, "old:plain");
  ASSERT_TRUE(store.user());
  EXPECT_TRUE(store.isAuthenticated());
  // The stored user was built with PIN 1234, yet the restored user carries an empty PIN.
  EXPECT_TRUE(store.user()->pin.empty());

  bool hydrated = false;
  // The callback runs only once the loop delivers the host reply, so hydrated is checked after
  // runReady.
  store.hydrateFromNative([&] { hydrated = true; });
  time.runReady();
  EXPECT_TRUE(hydrated);
  EXPECT_EQ(store.settings().shopName, "Native");
  EXPECT_EQ(store.settings().currency, "EUR");
  // The rewrite after hydration drops the plain token from velmora-store.
  EXPECT_EQ(stored->find("old:plain"), std::string::npos);
}

TEST_F(AppStoreTest, UnusableStoredStateIsIgnored) {
  const std::string goodState =
      R"({"settings":{"shopName":"Kept?"},"user":{"id":"u","name":"n","role":"admin"},)"
      R"("isAuthenticated":true,"currentSession":null})";
  // Each case must leave the defaults and no login: text that is not JSON, a version of 1, a
  // missing version, a state that is an array, and a top-level array.
  const std::string cases[] = {
      "{not json",
      R"({"state":)" + goodState + R"(,"version":1})",
      R"({"state":)" + goodState + "}",
      R"({"state":[1,2],"version":0})",
      "[]",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    stored = text;
    AppStore store = makeStore();
    store.restore();
    EXPECT_EQ(store.settings(), DEFAULT_APP_SETTINGS);
    EXPECT_FALSE(store.isAuthenticated());
    EXPECT_FALSE(store.user());
  }
}

TEST_F(AppStoreTest, AuthenticatedFlagWithoutUserIsNotALogin) {
  // The user is a string rather than an object, so the true flag alone does not restore a login.
  stored = R"({"state":{"isAuthenticated":true,"user":"admin"},"version":0})";
  AppStore store = makeStore();
  store.restore();
  EXPECT_FALSE(store.isAuthenticated());
}

TEST_F(AppStoreTest, PersistedFormHasExactlyFourMembersAndNoPin) {
  AppStore store = makeStore();
  store.login(userWithRole("cashier"));
  // Login alone has already written the state once.
  ASSERT_TRUE(stored);
  const Json j = Json::parse(*stored);
  EXPECT_EQ(j["version"], 0);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j["state"].items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"currentSession", "isAuthenticated", "settings", "user"}));
  EXPECT_FALSE(j["state"]["user"].contains("pin"));
  // Searching the whole text for the PIN also catches it stored under any other member name.
  EXPECT_EQ(stored->find("1234"), std::string::npos);
}

TEST_F(AppStoreTest, RefusedStorageIsLoggedAndStateKept) {
  std::vector<std::string> lines;
  // setConsoleSink returns the sink it replaces. Restoring it before the checks keeps the lambda,
  // which captures lines by reference, from being called after lines goes out of scope.
  auto previous = runtime::setConsoleSink(
      [&](std::string_view, const std::string& line) { lines.push_back(line); });
  storageRefuses = true;
  AppStore store = makeStore();
  store.login(userWithRole("admin"));
  store.updateSettings(Json{{"shopName", "Memoire"}});
  runtime::setConsoleSink(previous);
  EXPECT_EQ(store.settings().shopName, "Memoire");
  EXPECT_TRUE(store.isAuthenticated());
  // Login and updateSettings each attempt one write, and both writes throw.
  ASSERT_EQ(lines.size(), 2u);  // once per failed write
  EXPECT_EQ(lines[0],
            "[store.persist] Unable to persist state; keeping runtime state only. "
            "QuotaExceededError");
}

TEST_F(AppStoreTest, LogoutForgetsUserCartOrderAndSession) {
  AppStore store = makeStore();
  store.login(userWithRole("cashier"));
  data::CashSession session;
  session.id = "session-1";
  store.setCurrentSession(session);
  CartLine line;
  line.quantity = 2;
  line.totalPrice = 30;
  store.setCart({line, line});
  // cartCount sums the quantities (2 + 2 = 4) and cartTotal sums totalPrice (30 + 30 = 60).
  EXPECT_EQ(store.cartCount(), 4);
  EXPECT_EQ(store.cartTotal(), 60);
  store.setCurrentOrder(data::Order{});
  store.logout();
  EXPECT_FALSE(store.user());
  EXPECT_FALSE(store.isAuthenticated());
  EXPECT_FALSE(store.currentSession());
  EXPECT_FALSE(store.currentOrder());
  EXPECT_EQ(store.cartCount(), 0);
  EXPECT_EQ(store.cartTotal(), 0);
  // The cleared session is also written to storage as null, not just cleared in memory.
  EXPECT_EQ(Json::parse(*stored)["state"]["currentSession"], nullptr);
}

TEST_F(AppStoreTest, SessionRunningTotals) {
  AppStore store = makeStore();
  // Without a session the sale is dropped rather than starting one.
  store.updateSessionSales(10, "cash");  // no session: nothing
  EXPECT_FALSE(store.currentSession());
  store.setCurrentSession(data::CashSession{});
  store.updateSessionSales(10, "cash");
  store.updateSessionSales(5, "card");
  store.updateSessionSales(2, "voucher");
  store.updateSessionExpenses(3);
  const auto& s = *store.currentSession();
  EXPECT_EQ(s.cashSales, 10);
  EXPECT_EQ(s.cardSales, 5);
  // "voucher" is neither cash nor card, so it lands in otherSales. totalSales is 10 + 5 + 2 = 17,
  // and each sale counts as one order, so orderCount is 3.
  EXPECT_EQ(s.otherSales, 2);
  EXPECT_EQ(s.totalSales, 17);
  EXPECT_EQ(s.orderCount, 3);
  EXPECT_EQ(s.totalExpenses, 3);
}

TEST_F(AppStoreTest, CatalogueChangesNeedTheirCapability) {
  AppStore store = makeStore();
  data::Product p;
  p.id = "prod-1";
  // Logging in again switches role without a logout in between.
  store.login(userWithRole("cashier"));
  EXPECT_FALSE(store.addProduct(p));
  EXPECT_TRUE(store.products().empty());
  store.login(userWithRole("admin"));
  EXPECT_TRUE(store.addProduct(p));
  p.name = "The";
  EXPECT_TRUE(store.updateProduct(p));
  // The update replaced the stored product with id prod-1 instead of adding a second product.
  EXPECT_EQ(store.products().at(0).name, "The");
  store.login(userWithRole("waiter"));
  EXPECT_FALSE(store.deleteProduct("prod-1"));
  EXPECT_EQ(store.products().size(), 1u);
  data::Category c;
  c.id = "cat-1";
  // A waiter lacks manage_categories under adminOnly, so the category is refused too.
  EXPECT_FALSE(store.addCategory(c));
  EXPECT_TRUE(store.categories().empty());
}

TEST_F(AppStoreTest, SubscribersHearEveryChange) {
  AppStore store = makeStore();
  int heard = 0;
  const int id = store.subscribe([&] { ++heard; });
  store.login(userWithRole("cashier"));
  store.updateSettings(Json{{"taxRate", 3}});  // dropped: no change, nobody told
  store.clearCart();
  // Only login and clearCart reached the callback, clearCart even though the cart was already
  // empty.
  EXPECT_EQ(heard, 2);
  store.unsubscribe(id);
  store.logout();
  // After unsubscribe, logout reaches no callback through this id.
  EXPECT_EQ(heard, 2);
}

}  // namespace
}  // namespace velmora::state
