/*
 * Turns a stored JSON value into text or a number for the record readers. Numbers are accepted in
 * text fields, and any other type gives nothing.
 */
#include "terminal/data/record_json.hpp"

#include <cmath>
#include <cstdio>

namespace velmora::data::json_field {

std::optional<std::string> readText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return v.dump();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Whole numbers print without a fraction, as JavaScript's String(n) does.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
      return std::to_string(static_cast<long long>(d));
    }
    // Fractions, and magnitudes of 1e15 or more, keep Json's own dump.
    return v.dump();
  }
  return std::nullopt;
}

std::optional<double> readNumber(const Json& v) {
  if (v.is_number()) return v.get<double>();
  return std::nullopt;
}

}  // namespace velmora::data::json_field
