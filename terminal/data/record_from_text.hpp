#pragma once

#include <simdjson.h>

#include <optional>
#include <string_view>

#include "terminal/data/record_json.hpp"
#include "terminal/data/record_text.hpp"

// Typed records read straight from their stored JSON text, without building the JSON tree first:
// the hot reads (a day of orders) spent most of their time making and freeing that tree. The
// result is the record recordFromJson gives for Json::parse of the same text; the reading rules
// of each member type stay in json_field::readValue, which is handed every scalar member.
namespace velmora::data {

// The stored text parsed by the thread's vectorised parser; nothing when it refuses the text
// (Json::parse then decides). The element lives until the thread's next parse.
std::optional<simdjson::dom::element> parseRecordElement(std::string_view text);
// Any element as the Json that Json::parse gives for it.
Json elementJson(simdjson::dom::element element);

namespace text_field {

namespace dom = simdjson::dom;

template <class T>
T recordFromElement(dom::element in);

template <class T>
bool readValue(dom::element v, T& out) {
  using json_field::IsOptional;
  using json_field::IsVector;
  if constexpr (IsOptional<T>::value) {
    if (v.is_null()) return false;
    typename T::value_type inner{};
    if (!readValue(v, inner)) return false;
    out = std::move(inner);
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!v.is_array()) return false;
    out.clear();
    for (dom::element element : dom::array(v)) {
      typename T::value_type item{};
      if (readValue(element, item)) out.push_back(std::move(item));
    }
    return true;
  } else if constexpr (std::is_same_v<T, Json>) {
    out = elementJson(v);
    return true;
  } else if constexpr (JsonRecord<T>) {
    if (!v.is_object()) return false;
    out = recordFromElement<T>(v);
    return true;
  } else {
    // Texts, numbers, booleans and moments never read from an object or an array.
    if (v.is_object() || v.is_array()) return false;
    return json_field::readValue(elementJson(v), out);
  }
}

template <class T>
T recordFromElement(dom::element in) {
  return readRecord<T, dom::element>(
      [&in](auto&& visit) {
        if (!in.is_object()) return;
        for (dom::key_value_pair member : dom::object(in)) visit(member.key, member.value);
      },
      [](dom::element value, auto& field) { readValue(value, field); },
      [](Json::object_t& extra, std::string_view name, dom::element value) {
        extra.insert_or_assign(std::string(name), elementJson(value));
      });
}

}  // namespace text_field

// Throws Json::parse's error when the text is not JSON.
template <class T>
T recordFromText(std::string_view text) {
  if (const auto root = parseRecordElement(text)) return text_field::recordFromElement<T>(*root);
  return recordFromJson<T>(Json::parse(text));
}

}  // namespace velmora::data
