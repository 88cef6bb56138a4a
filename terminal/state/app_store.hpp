#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/data/records.hpp"
#include "terminal/runtime/desktop_bridge.hpp"
#include "terminal/runtime/json.hpp"
#include "terminal/state/app_settings.hpp"

namespace velmora::state {

// Where the persisted part of the state lives: the text under velmora-store in the key-value
// store. read gives nothing when the key is absent; both may throw when storage fails.
struct StateSlot {
  std::function<std::optional<std::string>()> read;
  std::function<void(const std::string&)> write;
};

// Whether a role text grants a capability ("edit_settings", "manage_products", ...). The table
// lives with the roles; the store only asks.
using CapabilityCheck = std::function<bool(std::string_view role, std::string_view capability)>;

using CartLine = data::OrderItem;

// The terminal's in-memory application state, owned by the loop thread. Every change rewrites
// velmora-store with its four persisted members (settings, currentSession, user, isAuthenticated)
// and tells the subscribers.
class AppStore {
 public:
  static constexpr const char* kStorageKey = "velmora-store";
  static constexpr int kStoredVersion = 0;

  // bridge may be null (no native settings copy); capabilities null denies every capability.
  AppStore(StateSlot slot, CapabilityCheck capabilities, runtime::DesktopBridge* bridge);

  // Start-up, step 1: each persisted member replaces the default one; the stored settings are
  // laid over the defaults field by field. Invalid JSON or another version is ignored.
  void restore();
  // Start-up, step 2: the native copy laid over the settings; done() once it has answered.
  void hydrateFromNative(std::function<void()> done = {});

  const std::optional<data::User>& user() const { return user_; }
  bool isAuthenticated() const { return isAuthenticated_; }
  // The logged-in user's role text, empty when nobody is logged in.
  std::string role() const { return user_ ? user_->role : std::string(); }
  bool can(std::string_view capability) const;
  const std::optional<data::CashSession>& currentSession() const { return currentSession_; }
  const AppSettings& settings() const { return settings_; }
  const std::vector<CartLine>& cart() const { return cart_; }
  int cartCount() const;
  double cartTotal() const;
  const std::optional<data::Order>& currentOrder() const { return currentOrder_; }
  const std::vector<data::Product>& products() const { return products_; }
  const std::vector<data::Category>& categories() const { return categories_; }

  // The user is kept without its PIN.
  void login(data::User user);
  // Forgets the user, the cart, the current order and the current session; the cash session
  // itself stays open in the database.
  void logout();

  void setCurrentSession(std::optional<data::CashSession> session);
  // Running totals of the current session; nothing without one.
  void updateSessionSales(double amount, std::string_view method);
  void updateSessionExpenses(double amount);

  // Lays fields over the settings whatever the user (start-up only).
  void hydrateSettings(const Json& partial);
  // The one way screens change settings: editors change any field; everyone else only
  // soundEnabled and fullscreenHeaderHidden, given as booleans. Returns the fields taken (empty:
  // nothing happened). The native copy is written in the background.
  std::vector<std::string> updateSettings(const Json& partial);

  void setCart(std::vector<CartLine> lines);
  void clearCart();
  void setCurrentOrder(std::optional<data::Order> order);

  // Catalogue lists for the catalogue screen. Changes need manage_products / manage_categories.
  void setProducts(std::vector<data::Product> products);
  void setCategories(std::vector<data::Category> categories);
  bool addProduct(data::Product product);
  bool updateProduct(data::Product product);
  bool deleteProduct(const std::string& id);
  bool addCategory(data::Category category);
  bool updateCategory(data::Category category);
  bool deleteCategory(const std::string& id);

  // The persisted form exactly as written to velmora-store.
  Json persistedState() const;

  using Listener = std::function<void()>;
  int subscribe(Listener listener);
  void unsubscribe(int id);

 private:
  void changed();
  void notify();
  void persist();

  StateSlot slot_;
  CapabilityCheck capabilities_;
  runtime::DesktopBridge* bridge_;

  std::optional<data::User> user_;
  bool isAuthenticated_ = false;
  std::optional<data::CashSession> currentSession_;
  AppSettings settings_ = DEFAULT_APP_SETTINGS;
  std::vector<CartLine> cart_;
  std::optional<data::Order> currentOrder_;
  std::vector<data::Product> products_;
  std::vector<data::Category> categories_;

  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
};

}  // namespace velmora::state
