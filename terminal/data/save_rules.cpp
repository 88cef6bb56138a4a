/*
 * Applies the save rules for orders and cash sessions. Each rule is a pure function of the stored
 * record, the incoming one and the current moment, and does no database access. An order gets its
 * session and shift identifiers mirrored and, when paid, its payment fields filled. Once the
 * stored copy is paid, its accounting fields are rebuilt from that copy, and the incoming values
 * are used only where the stored copy has none. A session is merged as JSON over the stored one,
 * so stored members the incoming JSON lacks keep their values, and its moments fall back to now
 * only as a last resort.
 */
#include "terminal/data/save_rules.hpp"

namespace velmora::data {
namespace {

using OptText = std::optional<std::string>;

// Identifiers count only when they say something: an empty text is as good as none.
bool present(const OptText& v) {
  // Set and non-empty, so an empty string counts as missing in every fill below.
  return v && !v->empty();
}

// Returns the first present candidate in list order, so the list order is the priority. Returns
// nothing when all are absent or empty, which also turns an empty stored text into no value.
OptText firstOf(std::initializer_list<const OptText*> candidates) {
  for (const auto* c : candidates) {
    if (present(*c)) return *c;
  }
  return std::nullopt;
}

}  // namespace

Order normalizeOrderForSave(const std::optional<Order>& stored, const Order& incoming,
                            runtime::Millis now) {
  Order next = incoming;
  // Only a missing side is filled. When both are present but differ, both are left as they are.
  if (present(next.sessionId) && !present(next.shiftId)) next.shiftId = next.sessionId;
  if (present(next.shiftId) && !present(next.sessionId)) next.sessionId = next.shiftId;

  // These fills apply to any paid incoming order, a first save included, and never overwrite a
  // value already set.
  if (next.status == "paid") {
    if (!next.paidAt) next.paidAt = Moment{now};
    if (!present(next.cashierUserId) && present(next.createdById)) {
      next.cashierUserId = next.createdById;
    }
    if (!present(next.cashierName) && present(next.createdByName)) {
      next.cashierName = next.createdByName;
    }
    if (!next.orderTotalSnapshot) next.orderTotalSnapshot = next.total;
  }

  // From here the stored paid copy wins. A missing or unpaid stored order returns the incoming one
  // as filled above.
  if (!stored || stored->status != "paid") return next;

  const Order& kept = *stored;
  next.status = "paid";
  next.paidAt = kept.paidAt ? kept.paidAt : (incoming.paidAt ? incoming.paidAt : Moment{now});
  // Example: stored shiftId empty and sessionId "s1", incoming shiftId "s2". Both fields become
  // "s1".
  next.shiftId = firstOf({&kept.shiftId, &kept.sessionId, &incoming.shiftId, &incoming.sessionId});
  next.sessionId =
      firstOf({&kept.sessionId, &kept.shiftId, &incoming.sessionId, &incoming.shiftId});
  next.cashierUserId = firstOf({&kept.cashierUserId, &kept.createdById, &incoming.cashierUserId});
  next.cashierName = firstOf({&kept.cashierName, &kept.createdByName, &incoming.cashierName});
  next.paymentMethod = firstOf({&kept.paymentMethod, &incoming.paymentMethod});
  // The stored total is kept, and the snapshot falls back to that kept total, never the incoming
  // one.
  next.total = kept.total;
  next.orderTotalSnapshot = kept.orderTotalSnapshot ? kept.orderTotalSnapshot : next.total;
  return next;
}

CashSession normalizeSessionForSave(const std::optional<Json>& stored, const Json& incoming,
                                    runtime::Millis now) {
  const auto before = stored ? stored->get<CashSession>() : CashSession{};
  // A stored closed session is returned as decoded. saveJson then writes nothing.
  if (stored && before.status == "closed") return before;

  // Top-level members of the incoming object replace the stored ones. Stored members it lacks
  // stay.
  Json merged = stored && stored->is_object() ? *stored : Json::object();
  if (incoming.is_object()) merged.update(incoming);
  auto next = merged.get<CashSession>();
  // Decoded from the incoming JSON alone, so the moment fills below can tell what the caller sent
  // from what was stored.
  const auto in = incoming.get<CashSession>();

  // Priority is incoming, then stored, then now. openedAt and lastActivityAt fall back to this
  // start, so a record with neither gets all three at now.
  const Moment start =
      in.startTime ? *in.startTime : (before.startTime ? *before.startTime : Moment{now});
  next.startTime = start;
  next.openedAt = in.openedAt ? in.openedAt : (before.openedAt ? before.openedAt : start);
  next.lastActivityAt = in.lastActivityAt ? in.lastActivityAt
                                          : (before.lastActivityAt ? before.lastActivityAt : start);
  // An empty incoming deviceId cannot erase a stored one.
  next.deviceId = present(in.deviceId) ? in.deviceId : before.deviceId;

  // Any status other than "closed", empty included, becomes "active".
  if (next.status == "closed") {
    if (!next.endTime) next.endTime = Moment{now};
    if (!next.closedAt) next.closedAt = next.endTime;
  } else {
    next.status = "active";
  }
  return next;
}

}  // namespace velmora::data
