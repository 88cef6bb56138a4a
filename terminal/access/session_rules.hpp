#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/data/records.hpp"
#include "terminal/runtime/clock.hpp"

namespace velmora::access {

using runtime::Millis;

// Six hours without activity end a cash session.
inline constexpr Millis SESSION_INACTIVITY_MS = 21'600'000;
// Moments before 06:00 belong to the previous business day.
inline constexpr int BUSINESS_DAY_START_HOUR = 6;
inline constexpr Millis SESSION_KEEPER_POLL_MS = 60'000;
inline constexpr Millis SESSION_ACTIVITY_TOUCH_SPACING_MS = 45'000;
inline constexpr std::size_t PIN_LENGTH = 4;

// The local midnight that starts the business day of `moment`. The start hour is floored and
// clamped to 0 … 23.
Millis businessDayOf(Millis moment, double startHour = BUSINESS_DAY_START_HOUR);
bool sameBusinessDay(Millis a, Millis b, double startHour = BUSINESS_DAY_START_HOUR);

// The moment a session counts as opened: openedAt, else startTime; nothing when neither is valid.
std::optional<Millis> sessionOpenedAt(const data::CashSession& session);

// Inactive when the first valid date among lastActivityAt, openedAt, startTime lies timeoutMs or
// more before `at`. A session with no valid date is never inactive.
bool isSessionInactive(const data::CashSession& session, Millis at,
                       Millis timeoutMs = SESSION_INACTIVITY_MS);

// Close reasons and what a close writes for each.
namespace close_reason {
inline constexpr std::string_view kLogout = "logout";
inline constexpr std::string_view kInactivity = "inactivity_timeout";
inline constexpr std::string_view kDayChange = "day_change";
inline constexpr std::string_view kManual = "manual";
}  // namespace close_reason

// "AUTO_CLOSE:logout", "AUTO_CLOSE:inactivity_timeout", "AUTO_CLOSE:day_change", else
// "AUTO_CLOSE:other".
std::string closeNotes(std::string_view reason);
// "info" for a logout, "warn" for every other reason.
std::string closeSeverity(std::string_view reason);

// The cash a closing session should hold: expectedCash when present, else opening + cash sales −
// expenses; 0 when that is not a finite number.
double closingAmountOf(const data::CashSession& session);

}  // namespace velmora::access
