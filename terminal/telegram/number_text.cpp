/*
 * Formats numbers for the Telegram texts. formatNumber gives the shortest round-trip text,
 * switching to a short scientific form outside 1e-6 to 1e21. toFixed rounds the exact decimal
 * expansion of the double rather than the shortest text, so stored values just below a half round
 * down. roundHalfUp works from the floor, so halves always go toward positive infinity.
 */
#include "terminal/telegram/number_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace velmora::telegram {
namespace {

std::string nonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  // A negative infinity gets the minus sign and a positive one does not.
  return value < 0 ? "-Infinity" : "Infinity";
}

// Scientific text with a short exponent ("1e+21", "1.5e-7").
std::string scientific(double value) {
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string text(buf, result.ptr);
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  // Example: to_chars writes "1.5e-07"; the sign is '-', the digits "07" lose their leading zero,
  // and the result is "1.5e-7".
  const char sign = text[e + 1];
  std::string_view digits = std::string_view(text).substr(e + 2);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return mantissa + "e" + sign + std::string(digits);
}

}  // namespace

std::string toFixed(double value, int decimals) {
  if (!std::isfinite(value)) return nonFinite(value);
  // Values this large come back in scientific form from formatNumber, so no decimals are added to
  // them.
  if (std::fabs(value) >= 1e21) return formatNumber(value);
  // 80 fixed digits hold the exact binary value of every double at or above 2^-27; anything
  // smaller rounds to zero at the few decimals asked for here, so the cut below sees exact digits.
  constexpr int kExactDigits = 80;
  char buf[512];
  const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                    std::chars_format::fixed, kExactDigits);
  const std::string exact(buf, result.ptr);
  const std::size_t point = exact.find('.');
  std::string digits = exact.substr(0, point) + exact.substr(point + 1, decimals);
  // Only the first dropped digit decides the rounding. Because the digits are exact, 0.125 to 2
  // decimals gives "012" followed by '5', which becomes "013" and then "0.13".
  const bool roundUp = exact[point + 1 + decimals] >= '5';
  if (roundUp) {
    std::size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
      // A carry out of the top digit adds a new leading 1. Example: 9.5 with 0 decimals gives "9",
      // which rounds to "0" and then "10".
      if (i == 0) digits.insert(digits.begin(), '1');
    }
  }
  const std::size_t intDigits = digits.size() - decimals;
  std::string text = digits.substr(0, intDigits);
  if (decimals > 0) text += "." + digits.substr(intDigits);
  // Example: -0.001 to 2 decimals yields the digits "000", so the result is "0.00" with no minus
  // sign.
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  return value < 0 && !zero ? "-" + text : text;
}

std::string formatNumber(double value) {
  if (!std::isfinite(value)) return nonFinite(value);
  if (value == 0) return "0";
  const double magnitude = std::fabs(value);
  // Zero was handled above, so a magnitude below 1e-6 here is never 0.
  if (magnitude >= 1e21 || magnitude < 1e-6) return scientific(value);
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, result.ptr);
}

double roundHalfUp(double value) {
  if (!std::isfinite(value)) return value;
  const double floor = std::floor(value);
  return value - floor >= 0.5 ? floor + 1 : floor;
}

}  // namespace velmora::telegram
