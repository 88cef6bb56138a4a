#pragma once

#include <string>
#include <utility>

#include "terminal/runtime/json.hpp"

namespace velmora::testing {

// What reading a JSON text ends in: the value with its dump, or the text of the error thrown. Two
// readers agree on a text when their outcomes are equal. Header-only, so that fuzzers, which link
// no test support, can use it too.
struct JsonReadOutcome {
  bool ok = false;
  std::string text;
  Json value;

  bool operator==(const JsonReadOutcome& other) const {
    return ok == other.ok && text == other.text && value == other.value;
  }
};

template <class Read>
JsonReadOutcome jsonReadOutcome(Read read) {
  try {
    Json value = read();
    // Replacing bad UTF-8 keeps dump from throwing on a value one reader let through.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return {true, std::move(text), std::move(value)};
  } catch (const Json::exception& e) {
    return {false, e.what(), nullptr};
  }
}

}  // namespace velmora::testing
