/*
 * Converts between epoch milliseconds and calendar text or fields: UTC through pure day-count
 * arithmetic, local time through the C library's localtime_r and mktime. parseMoment picks the
 * reader by JSON type, and startOfLocalDay chains toLocal and fromLocal.
 */
#include "terminal/runtime/moments.hpp"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace velmora::runtime {
namespace {

constexpr Millis kMsPerDay = 86'400'000;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian), valid for any year.
Millis daysFromCivil(Millis y, unsigned m, unsigned d) {
  // Counts years from March so the leap day falls last; eras are 400-year cycles of 146097 days,
  // and 719468 rebases day 0 to 1970-01-01. Example 1970-01-01: y 1969, era 4, yoe 369, doy 306,
  // doe 135080, then 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const Millis era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<Millis>(doe) - 719468;
}

void civilFromDays(Millis z, int& y, unsigned& m, unsigned& d) {
  // The inverse walk: shift to the March-based era, split into year of era and day of year, then
  // map the March-first month index back to 1..12, adding one year for January and February.
  z += 719468;
  const Millis era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(static_cast<Millis>(yoe) + era * 400 + (m <= 2));
}

// Reads exactly count digits with no sign; on failure pos is left unchanged.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
  if (pos + count > text.size()) return false;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  out = value;
  return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::string toIsoUtc(Millis ms) {
  Millis days = ms / kMsPerDay;
  Millis rest = ms % kMsPerDay;
  // Floors toward negative infinity: ms -1 gives days -1 and rest 86399999, that is
  // 1969-12-31T23:59:59.999Z.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  int y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  const int hh = static_cast<int>(rest / 3'600'000);
  const int mi = static_cast<int>(rest / 60'000 % 60);
  const int ss = static_cast<int>(rest / 1000 % 60);
  const int mss = static_cast<int>(rest % 1000);
  char buf[40];
  if (y >= 0 && y <= 9999) {
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", y, m, d, hh, mi, ss, mss);
  } else {
    // Years outside 0..9999 use a signed six-digit year, such as +010000.
    std::snprintf(buf, sizeof buf, "%+07d-%02u-%02uT%02d:%02d:%02d.%03dZ", y, m, d, hh, mi, ss,
                  mss);
  }
  return buf;
}

std::optional<Millis> parseIsoUtc(std::string_view text) {
  std::size_t pos = 0;
  int y, mo, d, h = 0, mi = 0, s = 0, frac = 0;
  if (!readDigits(text, pos, 4, y) || !expect(text, pos, '-') || !readDigits(text, pos, 2, mo) ||
      !expect(text, pos, '-') || !readDigits(text, pos, 2, d)) {
    return std::nullopt;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
  Millis offsetMs = 0;
  // A date with nothing after it means midnight UTC.
  if (pos < text.size()) {
    if (text[pos] != 'T' && text[pos] != ' ') return std::nullopt;
    ++pos;
    if (!readDigits(text, pos, 2, h) || !expect(text, pos, ':') || !readDigits(text, pos, 2, mi)) {
      return std::nullopt;
    }
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!readDigits(text, pos, 2, s)) return std::nullopt;
      if (pos < text.size() && text[pos] == '.') {
        ++pos;
        // Only three fraction digits count: ".5" becomes 500 and ".1239" becomes 123.
        int digits = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
          if (digits < 3) frac = frac * 10 + (text[pos] - '0');
          ++digits;
          ++pos;
        }
        if (digits == 0) return std::nullopt;
        for (int i = digits; i < 3; ++i) frac *= 10;
      }
    }
    // A second of 60 is accepted and lands on the next minute's first second.
    if (h > 23 || mi > 59 || s > 60) return std::nullopt;
    if (pos < text.size()) {
      if (text[pos] == 'Z') {
        ++pos;
      } else if (text[pos] == '+' || text[pos] == '-') {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int oh, om = 0;
        if (!readDigits(text, pos, 2, oh)) return std::nullopt;
        if (pos < text.size() && text[pos] == ':') ++pos;
        if (pos < text.size() && !readDigits(text, pos, 2, om)) return std::nullopt;
        // The offset is subtracted from local time: "T10:00+02:00" gives 08:00 UTC.
        offsetMs = sign * (static_cast<Millis>(oh) * 3'600'000 + static_cast<Millis>(om) * 60'000);
      } else {
        return std::nullopt;
      }
    }
    if (pos != text.size()) return std::nullopt;
  }
  const Millis days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  return days * kMsPerDay + static_cast<Millis>(h) * 3'600'000 + mi * 60'000 + s * 1000 + frac -
         offsetMs;
}

std::optional<Millis> parseMoment(const Json& value) {
  if (value.is_number_integer()) return value.get<Millis>();
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // v != v catches NaN; the bound is 100 million days either side of the epoch, and the cast
    // truncates toward zero.
    if (v != v || v > 8.64e15 || v < -8.64e15) return std::nullopt;
    return static_cast<Millis>(v);
  }
  if (value.is_string()) return parseIsoUtc(value.get_ref<const std::string&>());
  return std::nullopt;
}

LocalTime toLocal(Millis ms) {
  Millis secs = ms / 1000;
  int millis = static_cast<int>(ms % 1000);
  // Same floor as toIsoUtc: ms -1 gives second -1 and millisecond 999.
  if (millis < 0) {
    millis += 1000;
    --secs;
  }
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  localtime_r(&t, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     millis,     tm.tm_wday};
}

Millis fromLocal(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // tm_isdst -1 lets mktime decide whether daylight saving applies at that local time.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return static_cast<Millis>(t) * 1000 + millisecond;
}

Millis startOfLocalDay(Millis ms) {
  const LocalTime lt = toLocal(ms);
  return fromLocal(lt.year, lt.month, lt.day);
}

}  // namespace velmora::runtime
