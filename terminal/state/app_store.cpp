/*
 * Holds the terminal's in-memory state (settings, signed-in user, cash session, cart, current
 * order, products and categories). Almost every mutator goes through changed(), which writes the
 * persisted form to the slot and then calls the subscribers. restore reads that form back, and
 * hydrateFromNative lays settings from the desktop bridge over the current ones. Catalogue edits
 * and full settings edits need the user's role to pass the capability check. Only settings,
 * session, user and login flag are persisted, with the PIN and bot token removed.
 */
#include "terminal/state/app_store.hpp"

#include <algorithm>
#include <exception>

#include "terminal/runtime/console.hpp"
#include "terminal/state/native_settings.hpp"

namespace velmora::state {
namespace {

// The only settings a user without edit_settings may change.
constexpr std::string_view kEveryoneMayChange[] = {"soundEnabled", "fullscreenHeaderHidden"};

// What a user without edit_settings may send: the two switches, as booleans, and nothing else.
Json restrictToPersonalSwitches(const Json& partial) {
  Json kept = Json::object();
  if (!partial.is_object()) return kept;
  for (const auto name : kEveryoneMayChange) {
    const auto it = partial.find(std::string(name));
    // Absent or non-boolean members are dropped: {"soundEnabled": "yes", "shopName": "x"} keeps
    // nothing.
    if (it != partial.end() && it->is_boolean()) kept[std::string(name)] = *it;
  }
  return kept;
}

template <class Record>
bool replaceById(std::vector<Record>& list, Record record) {
  // Only the first record with the id is replaced; false when none matches, so the caller neither
  // saves nor notifies.
  for (auto& item : list) {
    if (item.id == record.id) {
      item = std::move(record);
      return true;
    }
  }
  return false;
}

template <class Record>
bool eraseById(std::vector<Record>& list, const std::string& id) {
  // Removes every record with the id; true if at least one went.
  return std::erase_if(list, [&](const Record& r) { return r.id == id; }) > 0;
}

}  // namespace

AppStore::AppStore(StateSlot slot, CapabilityCheck capabilities, runtime::DesktopBridge* bridge)
    : slot_(std::move(slot)), capabilities_(std::move(capabilities)), bridge_(bridge) {}

bool AppStore::can(std::string_view capability) const {
  // Needs a user and a check function; the role alone decides, and isAuthenticated_ is not
  // consulted.
  return user_ && capabilities_ && capabilities_(user_->role, capability);
}

void AppStore::restore() {
  std::optional<std::string> text;
  try {
    if (slot_.read) text = slot_.read();
  } catch (const std::exception& e) {
    // On a failed read the state is left as it was.
    runtime::consoleWarn("[store.restore] Unable to read persisted state:", e.what());
    return;
  }
  if (!text) return;
  // Parsing without exceptions turns bad text into a discarded value, which is no object, so
  // corrupt text is ignored.
  const Json stored = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!stored.is_object()) return;
  const auto version = stored.find("version");
  // Any other version makes the whole stored form ignored.
  if (version == stored.end() || !version->is_number() || version->get<double>() != kStoredVersion)
    return;
  const auto state = stored.find("state");
  if (state == stored.end() || !state->is_object()) return;

  if (const auto s = state->find("settings"); s != state->end() && s->is_object()) {
    // Laid over the defaults, not over the current settings, so missing or mistyped members fall
    // back to defaults.
    settings_ = appSettingsFromJson(*s);
  }
  if (const auto u = state->find("user"); u != state->end()) {
    // An absent key leaves the user as it is; null or any other non-object clears it.
    if (u->is_object()) {
      user_ = u->get<data::User>();
      user_->pin.clear();
    } else {
      user_.reset();
    }
  }
  if (const auto a = state->find("isAuthenticated"); a != state->end() && a->is_boolean()) {
    isAuthenticated_ = a->get<bool>();
  }
  // Logged in means someone is: a flag without a user would pass the guards with no role.
  if (!user_) isAuthenticated_ = false;
  if (const auto c = state->find("currentSession"); c != state->end()) {
    if (c->is_object()) {
      currentSession_ = c->get<data::CashSession>();
    } else {
      currentSession_.reset();
    }
  }
  // notify alone, without persist, so restoring does not write the slot.
  notify();
}

void AppStore::hydrateFromNative(std::function<void()> done) {
  if (!bridge_) {
    if (done) done();
    return;
  }
  // The callback captures this, so the store must outlive the native load; done runs whether
  // settings arrived, were missing or failed.
  loadAppSettingsFromNative(*bridge_, [this, done = std::move(done)](std::optional<Json> native) {
    try {
      if (native) hydrateSettings(*native);
    } catch (const std::exception& e) {
      runtime::consoleError("Unable to hydrate app settings from native store:", e.what());
    }
    if (done) done();
  });
}

int AppStore::cartCount() const {
  int count = 0;
  // Counts units, not lines: lines of 3 and 1 give 4.
  for (const auto& line : cart_) count += line.quantity;
  return count;
}

double AppStore::cartTotal() const {
  double total = 0;
  for (const auto& line : cart_) total += line.totalPrice;
  return total;
}

void AppStore::login(data::User user) {
  // The PIN is cleared before the user is kept, so it is neither held nor persisted.
  user.pin.clear();
  user_ = std::move(user);
  isAuthenticated_ = true;
  changed();
}

void AppStore::logout() {
  // Logging out also drops the cart, current order and cash session.
  user_.reset();
  isAuthenticated_ = false;
  cart_.clear();
  currentOrder_.reset();
  currentSession_.reset();
  changed();
}

void AppStore::setCurrentSession(std::optional<data::CashSession> session) {
  currentSession_ = std::move(session);
  changed();
}

// Without an open session nothing is recorded and no one is told; any method other than "cash" or
// "card" counts as other sales.
void AppStore::updateSessionSales(double amount, std::string_view method) {
  if (!currentSession_) return;
  auto& s = *currentSession_;
  s.totalSales += amount;
  s.orderCount += 1;
  if (method == "cash") {
    s.cashSales += amount;
  } else if (method == "card") {
    s.cardSales += amount;
  } else {
    s.otherSales += amount;
  }
  changed();
}

void AppStore::updateSessionExpenses(double amount) {
  if (!currentSession_) return;
  currentSession_->totalExpenses += amount;
  changed();
}

void AppStore::hydrateSettings(const Json& partial) {
  // Settings from the native store are not saved back to it; a member that was taken counts as a
  // change even if its value is the same.
  if (layOver(settings_, partial).empty()) return;
  changed();
}

std::vector<std::string> AppStore::updateSettings(const Json& partial) {
  // With edit_settings the whole patch is laid over; otherwise only the personal switches.
  const Json accepted = can("edit_settings") ? partial : restrictToPersonalSwitches(partial);
  AppSettings next = settings_;
  auto taken = layOver(next, accepted);
  // layOver also lists fields given their current value, so a same-value patch still persists and
  // saves to the native store.
  if (taken.empty()) return taken;
  settings_ = std::move(next);
  changed();
  // The result of the native save is ignored.
  if (bridge_) saveAppSettingsToNative(*bridge_, settings_, [](bool) {});
  return taken;
}

void AppStore::setCart(std::vector<CartLine> lines) {
  cart_ = std::move(lines);
  changed();
}

void AppStore::clearCart() {
  cart_.clear();
  changed();
}

void AppStore::setCurrentOrder(std::optional<data::Order> order) {
  currentOrder_ = std::move(order);
  changed();
}

void AppStore::setProducts(std::vector<data::Product> products) {
  products_ = std::move(products);
  changed();
}

void AppStore::setCategories(std::vector<data::Category> categories) {
  categories_ = std::move(categories);
  changed();
}

bool AppStore::addProduct(data::Product product) {
  if (!can("manage_products")) return false;
  products_.push_back(std::move(product));
  changed();
  return true;
}

bool AppStore::updateProduct(data::Product product) {
  // A failed check or an unknown id returns false without persisting or notifying.
  if (!can("manage_products") || !replaceById(products_, std::move(product))) return false;
  changed();
  return true;
}

bool AppStore::deleteProduct(const std::string& id) {
  if (!can("manage_products") || !eraseById(products_, id)) return false;
  changed();
  return true;
}

bool AppStore::addCategory(data::Category category) {
  if (!can("manage_categories")) return false;
  categories_.push_back(std::move(category));
  changed();
  return true;
}

bool AppStore::updateCategory(data::Category category) {
  if (!can("manage_categories") || !replaceById(categories_, std::move(category))) return false;
  changed();
  return true;
}

bool AppStore::deleteCategory(const std::string& id) {
  if (!can("manage_categories") || !eraseById(categories_, id)) return false;
  changed();
  return true;
}

Json AppStore::persistedState() const {
  Json user = nullptr;
  if (user_) {
    user = Json(*user_);
    // Removed from the JSON form as well, in case the user record holds a PIN.
    user.erase("pin");
  }
  return Json{
      {"state",
       {{"settings", toJsonWithoutSecrets(settings_)},
        {"currentSession", currentSession_ ? Json(*currentSession_) : Json(nullptr)},
        {"user", std::move(user)},
        {"isAuthenticated", isAuthenticated_}}},
      {"version", kStoredVersion},
  };
}

int AppStore::subscribe(Listener listener) {
  const int id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void AppStore::unsubscribe(int id) {
  listeners_.erase(id);
}

void AppStore::changed() {
  persist();
  notify();
}

void AppStore::notify() {
  // A listener may unsubscribe itself or others while being told.
  const auto snapshot = listeners_;
  // A listener removed during the round is skipped by the count check; one added during it is
  // first called on the next notify.
  for (const auto& [id, listener] : snapshot) {
    if (listeners_.count(id)) listener();
  }
}

void AppStore::persist() {
  // Without a write function the state lives only in memory.
  if (!slot_.write) return;
  try {
    // A failed write is logged and the in-memory state stays as it is.
    slot_.write(persistedState().dump());
  } catch (const std::exception& e) {
    runtime::consoleError("[store.persist] Unable to persist state; keeping runtime state only.",
                          e.what());
  }
}

}  // namespace velmora::state
