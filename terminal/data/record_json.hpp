#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "terminal/runtime/clock.hpp"
#include "terminal/runtime/json.hpp"
#include "terminal/runtime/moments.hpp"

namespace velmora::data {

// A moment of a record. Written as ISO-8601 UTC text with milliseconds, so that text order is time
// order and index ranges over moments work on the stored text; read from that text or from an
// epoch-milliseconds number (older records and hand-written data).
struct Moment {
  runtime::Millis ms = 0;
  auto operator<=>(const Moment&) const = default;
  std::string iso() const { return runtime::toIsoUtc(ms); }
};

// A record type lists its members once, in a static fields(self, f) that calls f(name, member)
// for each. Reading and writing JSON, and the set of known names, all come from that one list.
// Members of a record that no field names (written by a newer version, or by hand) are kept in
// `extra` and written back unchanged, so a round trip through a typed record loses nothing.
template <class T>
concept JsonRecord = requires(T& r) {
  { r.extra } -> std::convertible_to<Json>;
};

namespace json_field {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Integers written by JavaScript code are plain numbers; text fields may hold one (a PIN typed as a
// number). Readers convert what has an obvious meaning and leave the rest at the default.
std::optional<std::string> readText(const Json& v);
std::optional<double> readNumber(const Json& v);

template <class T>
bool readValue(const Json& v, T& out);

template <class T>
Json writeValue(const T& value);

template <class T>
bool readValue(const Json& v, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    auto s = readText(v);
    if (!s) return false;
    out = std::move(*s);
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    auto n = readNumber(v);
    if (!n) return false;
    out = *n;
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    auto n = readNumber(v);
    if (!n) return false;
    out = static_cast<T>(*n);
    return true;
  } else if constexpr (std::is_same_v<T, Moment>) {
    auto ms = runtime::parseMoment(v);
    if (!ms) return false;
    out = Moment{*ms};
    return true;
  } else if constexpr (std::is_same_v<T, Json>) {
    out = v;
    return true;
  } else if constexpr (IsOptional<T>::value) {
    if (v.is_null()) return false;
    typename T::value_type inner{};
    if (!readValue(v, inner)) return false;
    out = std::move(inner);
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!v.is_array()) return false;
    out.clear();
    for (const auto& element : v) {
      typename T::value_type item{};
      if (readValue(element, item)) out.push_back(std::move(item));
    }
    return true;
  } else {
    static_assert(JsonRecord<T>, "no JSON reading for this member type");
    if (!v.is_object()) return false;
    out = v.get<T>();
    return true;
  }
}

template <class T>
Json writeValue(const T& value) {
  if constexpr (std::is_same_v<T, Moment>) {
    return value.iso();
  } else if constexpr (IsVector<T>::value) {
    Json array = Json::array();
    for (const auto& item : value) array.push_back(writeValue(item));
    return array;
  } else {
    return Json(value);
  }
}

}  // namespace json_field

template <class T>
Json recordToJson(const T& record) {
  Json out = record.extra.is_object() ? record.extra : Json::object();
  T::fields(record, [&out](const char* name, const auto& member) {
    using M = std::decay_t<decltype(member)>;
    if constexpr (json_field::IsOptional<M>::value) {
      if (member) {
        out[name] = json_field::writeValue(*member);
      } else {
        out.erase(name);
      }
    } else {
      out[name] = json_field::writeValue(member);
    }
  });
  return out;
}

// The member names a record type knows, sorted, each with its position in the type's field list;
// worked out once per type.
struct KnownField {
  std::string_view name;
  std::size_t position;
};
// More than any record has; lets a read keep its matches on the stack.
inline constexpr std::size_t kMaxRecordFields = 64;

template <class T>
const std::vector<KnownField>& knownFields() {
  static const std::vector<KnownField> fields = [] {
    std::vector<KnownField> out;
    T probe{};
    T::fields(probe, [&out](const char* name, auto&) { out.push_back({name, out.size()}); });
    if (out.size() > kMaxRecordFields) throw std::logic_error("a record type has too many fields");
    std::sort(out.begin(), out.end(),
              [](const KnownField& a, const KnownField& b) { return a.name < b.name; });
    return out;
  }();
  return fields;
}

// One pass over the stored members, whatever parsed them: `forEachMember(visit)` calls
// visit(name, value) for each member in stored order. A member naming a field is read into it by
// `readField(value, field)` (a repeated member keeps its last value, as JSON parsers do); the
// others go to `extra` through `keepUnknown(extra, name, value)`.
template <class T, class Value, class ForEachMember, class ReadField, class KeepUnknown>
T readRecord(ForEachMember&& forEachMember, ReadField&& readField, KeepUnknown&& keepUnknown) {
  T record{};
  if (!record.extra.is_object()) record.extra = Json::object();
  const auto& known = knownFields<T>();
  std::array<std::optional<Value>, kMaxRecordFields> found{};
  auto& extra = record.extra.template get_ref<Json::object_t&>();
  forEachMember([&](std::string_view name, const Value& value) {
    auto at = std::lower_bound(
        known.begin(), known.end(), name,
        [](const KnownField& field, std::string_view key) { return field.name < key; });
    if (at != known.end() && at->name == name) {
      found[at->position] = value;
    } else {
      keepUnknown(extra, name, value);
    }
  });
  std::size_t position = 0;
  T::fields(record, [&](const char*, auto& member) {
    if (const auto& value = found[position++]) readField(*value, member);
  });
  return record;
}

template <class T>
T recordFromJson(const Json& in) {
  return readRecord<T, const Json*>(
      [&in](auto&& visit) {
        if (!in.is_object()) return;
        for (const auto& [name, value] : in.template get_ref<const Json::object_t&>()) {
          visit(name, &value);
        }
      },
      [](const Json* value, auto& field) { json_field::readValue(*value, field); },
      // Members come in key order, so each lands at the end of `extra`.
      [](Json::object_t& extra, std::string_view name, const Json* value) {
        extra.emplace_hint(extra.end(), std::string(name), *value);
      });
}

}  // namespace velmora::data

// Declares the JSON conversions of a record type, found by nlohmann::json through ADL:
// `Json j = order;` and `j.get<Order>()`.
#define VELMORA_RECORD_JSON(Type)                            \
  inline void to_json(::velmora::Json& j, const Type& r) {   \
    j = recordToJson(r);                                     \
  }                                                          \
  inline void from_json(const ::velmora::Json& j, Type& r) { \
    r = recordFromJson<Type>(j);                             \
  }
