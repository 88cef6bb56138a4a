#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/runtime/clock.hpp"
#include "terminal/runtime/json.hpp"

namespace velmora::runtime {

// Moments are stored as ISO-8601 UTC text with milliseconds ("2025-01-15T00:30:00.000Z"), so
// that text order is time order.
std::string toIsoUtc(Millis ms);

// Accepts ISO-8601 text (with "Z" or a numeric offset, fractional seconds optional) and returns
// nothing for anything else.
std::optional<Millis> parseIsoUtc(std::string_view text);

// A moment read back from a record: ISO text or an epoch-milliseconds number.
std::optional<Millis> parseMoment(const Json& value);

// Local calendar time, following the process's TZ.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int weekday = 4;  // 0 = Sunday
};

LocalTime toLocal(Millis ms);
// Normalises out-of-range fields as mktime does (day 32 is the next month's first day).
Millis fromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                 int millisecond = 0);
Millis startOfLocalDay(Millis ms);

}  // namespace velmora::runtime
