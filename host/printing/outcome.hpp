#pragma once

#include <optional>
#include <string>
#include <utility>

namespace velmora::host {

// A value, or the message that says why there is none.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::string error;

  static Outcome success(T v) { return Outcome{std::move(v), {}}; }
  static Outcome failure(std::string message) { return Outcome{std::nullopt, std::move(message)}; }
  bool ok() const { return value.has_value(); }
};

}  // namespace velmora::host
