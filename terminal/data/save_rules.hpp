#pragma once

#include <optional>

#include "terminal/data/records.hpp"
#include "terminal/runtime/clock.hpp"

namespace velmora::data {

// The order save rule: `sessionId` and `shiftId` mirror each other; a paid order gets its missing
// payment fields; and once an order is stored as paid, its accounting fields (status, payment
// moment, session, cashier, payment method, total) can no longer be changed by a later save.
Order normalizeOrderForSave(const std::optional<Order>& stored, const Order& incoming,
                            runtime::Millis now);

// The session save rule: a closed session is written back unchanged; otherwise the incoming
// record is merged over the stored one with its moments filled, and any status but "closed"
// becomes "active". Both records are JSON so that the merge keeps every stored member the incoming
// record does not carry.
CashSession normalizeSessionForSave(const std::optional<Json>& stored, const Json& incoming,
                                    runtime::Millis now);

}  // namespace velmora::data
