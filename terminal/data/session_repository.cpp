/*
 * Reads and writes cash sessions in the `sessions` store through the shared repository helpers,
 * which read an index when it exists and otherwise scan with the given filter. save, update and
 * create all end in saveJson, which reads the stored record and applies normalizeSessionForSave
 * inside one read-write transaction. close and touchActivity instead read the session, change it
 * and put it directly, without the save rule. close recomputes the sales totals from the paid
 * orders of the shift with the session's id, which is why the repository holds an OrderRepository.
 */
#include "terminal/data/session_repository.hpp"

#include "terminal/data/repository_support.hpp"
#include "terminal/data/save_rules.hpp"
#include "terminal/runtime/moments.hpp"

namespace velmora::data {
namespace {

constexpr const char* kStore = "sessions";

// The scan filter for the status indexes. It keeps only the exact text "active", so a scan selects
// what the index key selects.
bool isActive(const Json& record) {
  return repo::textOf(record, "status") == "active";
}

}  // namespace

std::optional<CashSession> SessionRepository::getById(const std::string& id) {
  return repo::getRecord<CashSession>(db_, kStore, id);
}

std::optional<CashSession> SessionRepository::getActive() {
  // Equal bounds select one key, and the limit of 1 keeps the first record in index order, then id
  // order.
  auto records = repo::readIndex(db_, kStore, "by-status", KeyRange{"active", "active"}, isActive,
                                 Direction::Ascending, 1);
  if (records.empty()) return std::nullopt;
  return records.front().get<CashSession>();
}

std::optional<CashSession> SessionRepository::getActiveByUser(const std::string& userId) {
  // The compound key of by-user-status. The scan filter checks the same two fields.
  const Json key = Json::array({userId, "active"});
  auto sessions = repo::typed<CashSession>(repo::readIndexKey(
      db_, kStore, "by-user-status", key,
      [&](const Json& r) { return repo::textOf(r, "userId") == userId && isActive(r); }));
  // A user may have several active sessions. The strict comparison keeps the earlier one on a tie,
  // and an absent startTime compares lowest.
  std::optional<CashSession> newest;
  for (auto& s : sessions) {
    if (!newest || s.startTime > newest->startTime) newest = std::move(s);
  }
  return newest;
}

std::vector<CashSession> SessionRepository::getByUser(const std::string& userId) {
  return repo::typed<CashSession>(
      repo::readIndexKey(db_, kStore, "by-user", userId,
                         [&](const Json& r) { return repo::textOf(r, "userId") == userId; }));
}

std::vector<CashSession> SessionRepository::getAll() {
  return repo::getAllRecords<CashSession>(db_, kStore);
}

std::vector<CashSession> SessionRepository::getTodaySessions() {
  // Local midnight of the database clock. The upper bound is open, so sessions started later than
  // now are included too.
  const runtime::Millis midnight = runtime::startOfLocalDay(db_.now());
  return repo::typed<CashSession>(
      repo::readMomentRange(db_, kStore, "by-date", "startTime", midnight, std::nullopt));
}

std::vector<CashSession> SessionRepository::getByDateRange(runtime::Millis from,
                                                           runtime::Millis to) {
  // A scan of all sessions, with no index. A missing side never excludes a session: with from=100
  // and to=200, a session started at 50 with no end stays, one started at 250 goes, and one ended
  // at 90 goes.
  auto sessions = getAll();
  std::erase_if(sessions, [&](const CashSession& s) {
    return (s.startTime && s.startTime->ms > to) || (s.endTime && s.endTime->ms < from);
  });
  return sessions;
}

CashSession SessionRepository::saveJson(const Json& incoming) {
  auto& handle = db_.openDatabase();
  // The read and the write share one transaction, so the rule sees the record being replaced.
  auto tx = handle.transaction({kStore}, TxMode::ReadWrite);
  auto store = tx.store(kStore);
  const std::string id = repo::textOf(incoming, "id");
  auto stored = store.get(id);
  CashSession next = normalizeSessionForSave(stored, incoming, db_.now());
  // A closed session is left exactly as stored, members this version does not know included.
  if (!(stored && next.status == "closed" && repo::textOf(*stored, "status") == "closed")) {
    store.put(Json(next));
  }
  // Committed even when nothing was written.
  tx.commit();
  return next;
}

CashSession SessionRepository::save(const CashSession& session) {
  return saveJson(Json(session));
}

CashSession SessionRepository::create(const CashSession& session) {
  Json incoming = session;
  const runtime::Millis now = db_.now();
  // The fills chain: a caller-supplied startTime also becomes openedAt and then lastActivityAt
  // when those members are absent.
  if (repo::textOf(incoming, "status").empty()) incoming["status"] = "active";
  if (!incoming.contains("startTime")) incoming["startTime"] = runtime::toIsoUtc(now);
  if (!incoming.contains("openedAt")) incoming["openedAt"] = incoming["startTime"];
  if (!incoming.contains("lastActivityAt")) incoming["lastActivityAt"] = incoming["openedAt"];
  return saveJson(incoming);
}

std::optional<CashSession> SessionRepository::close(
    const std::string& id, double closingAmount, const std::optional<std::string>& notes,
    const std::optional<std::string>& closedByUserId,
    const std::optional<std::string>& closedReason) {
  auto session = getById(id);
  if (!session) return std::nullopt;
  double cash = 0, card = 0, other = 0, total = 0;
  int count = 0;
  for (const auto& order : orders_.getByShift(id)) {
    // Only paid orders count. Any method other than "cash" or "card", a missing one included, goes
    // to other.
    if (order.status != "paid") continue;
    const std::string method = order.paymentMethod.value_or("");
    (method == "cash" ? cash : method == "card" ? card : other) += order.total;
    total += order.total;
    ++count;
  }
  const Moment end{db_.now()};
  CashSession& s = *session;
  s.cashSales = cash;
  s.cardSales = card;
  s.otherSales = other;
  s.totalSales = total;
  s.orderCount = count;
  s.status = "closed";
  s.closingAmount = closingAmount;
  s.endTime = end;
  s.closedAt = end;
  s.lastActivityAt = end;
  // Always overwritten, even with no value.
  s.closedByUserId = closedByUserId;
  // A non-empty argument wins. Otherwise a non-empty stored reason stays, and otherwise the reason
  // is "other".
  if (closedReason && !closedReason->empty()) {
    s.closedReason = closedReason;
  } else if (!s.closedReason || s.closedReason->empty()) {
    s.closedReason = "other";
  }
  // Only cash sales count. Example: opening 100, cash sales 250, expenses 30 give 320.
  s.expectedCash = s.openingAmount + s.cashSales - s.totalExpenses;
  if (notes) s.notes = notes;
  // A direct put, so the save rule's guard for closed sessions does not apply. An already-closed
  // session is recomputed and rewritten.
  db_.openDatabase().put(kStore, Json(s));
  return s;
}

std::optional<CashSession> SessionRepository::touchActivity(const std::string& id,
                                                            std::optional<runtime::Millis> at) {
  auto session = getById(id);
  if (!session) return std::nullopt;
  // Only an active session is written. Any other is returned as read, without a write.
  if (session->status == "active") {
    session->lastActivityAt = Moment{at.value_or(db_.now())};
    db_.openDatabase().put(kStore, Json(*session));
  }
  return session;
}

void SessionRepository::remove(const std::string& id) {
  db_.openDatabase().remove(kStore, id);
}

}  // namespace velmora::data
