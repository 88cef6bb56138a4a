/*
 * Stateless rules for cash sessions: which business day a moment belongs to, when a session counts
 * as opened or inactive, and the notes, severity and amount written when one closes.
 */
#include "terminal/access/session_rules.hpp"

#include <algorithm>
#include <cmath>

#include "terminal/runtime/moments.hpp"

namespace velmora::access {

Millis businessDayOf(Millis moment, double startHour) {
  // A non-finite start hour counts as 0 (midnight). For example, 6.7 floors to 6 and 30 clamps to
  // 23.
  const int hour =
      std::isfinite(startHour) ? static_cast<int>(std::clamp(std::floor(startHour), 0.0, 23.0)) : 0;
  const runtime::LocalTime local = runtime::toLocal(moment);
  int day = local.day;
  // Example with start hour 6: 03:00 on the 10th yields midnight of the 9th, while 07:00 yields
  // midnight of the 10th.
  if (hour > 0 && local.hour < hour) --day;  // day 0 is normalised to the month before
  return runtime::fromLocal(local.year, local.month, day);
}

bool sameBusinessDay(Millis a, Millis b, double startHour) {
  const auto da = runtime::toLocal(businessDayOf(a, startHour));
  const auto db = runtime::toLocal(businessDayOf(b, startHour));
  // Compares the local calendar date of each business-day start.
  return da.year == db.year && da.month == db.month && da.day == db.day;
}

std::optional<Millis> sessionOpenedAt(const data::CashSession& session) {
  if (session.openedAt) return session.openedAt->ms;
  if (session.startTime) return session.startTime->ms;
  return std::nullopt;
}

bool isSessionInactive(const data::CashSession& session, Millis at, Millis timeoutMs) {
  std::optional<data::Moment> last = session.lastActivityAt;
  if (!last) last = session.openedAt;
  if (!last) last = session.startTime;
  if (!last) return false;
  // Example: last activity at 10:00, checked at 16:00 with the six-hour default, is exactly the
  // timeout and so counts as inactive.
  return at - last->ms >= timeoutMs;
}

std::string closeNotes(std::string_view reason) {
  using namespace close_reason;
  if (reason == kLogout || reason == kInactivity || reason == kDayChange) {
    return "AUTO_CLOSE:" + std::string(reason);
  }
  // Any other reason, kManual included, is written as other.
  return "AUTO_CLOSE:other";
}

std::string closeSeverity(std::string_view reason) {
  return reason == close_reason::kLogout ? "info" : "warn";
}

double closingAmountOf(const data::CashSession& session) {
  const double amount = session.expectedCash
                            ? *session.expectedCash
                            : session.openingAmount + session.cashSales - session.totalExpenses;
  // A NaN or infinite result is written as 0.
  return std::isfinite(amount) ? amount : 0;
}

}  // namespace velmora::access
