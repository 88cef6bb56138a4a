#include "terminal/data/record_text.hpp"

#include <simdjson.h>

#include "terminal/data/record_from_text.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace velmora::data {
namespace {

namespace dom = simdjson::dom;

void build(dom::element element, Json& out) {
  switch (element.type()) {
    case dom::element_type::OBJECT: {
      out = Json::object();
      auto& members = out.get_ref<Json::object_t&>();
      for (dom::key_value_pair member : dom::object(element)) {
        Json value;
        build(member.value, value);
        // Members come in key order from our own writer, so the hint makes each insertion
        // constant time; a repeated key keeps its last value, as Json::parse does.
        members.insert_or_assign(members.end(), std::string(member.key), std::move(value));
      }
      break;
    }
    case dom::element_type::ARRAY: {
      out = Json::array();
      auto& elements = out.get_ref<Json::array_t&>();
      for (dom::element item : dom::array(element)) build(item, elements.emplace_back());
      break;
    }
    case dom::element_type::STRING:
      out = std::string(std::string_view(element));
      break;
    case dom::element_type::INT64: {
      // Json::parse keeps integers written without a sign as unsigned.
      const std::int64_t value = std::int64_t(element);
      if (value >= 0) {
        out = static_cast<std::uint64_t>(value);
      } else {
        out = value;
      }
      break;
    }
    case dom::element_type::UINT64:
      out = std::uint64_t(element);
      break;
    case dom::element_type::DOUBLE:
      out = double(element);
      break;
    case dom::element_type::BOOL:
      out = bool(element);
      break;
    case dom::element_type::NULL_VALUE:
      out = nullptr;
      break;
  }
}

}  // namespace

simdjson::dom::parser& recordParser() {
  // One parser per thread keeps its buffers from one record to the next.
  thread_local dom::parser parser;
  return parser;
}

std::optional<simdjson::dom::element> parseRecordElement(std::string_view text) {
  dom::element root;
  if (recordParser().parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  return root;
}

Json elementJson(simdjson::dom::element element) {
  Json out;
  build(element, out);
  return out;
}

Json parseRecordText(std::string_view text) {
  const auto root = parseRecordElement(text);
  return root ? elementJson(*root) : Json::parse(text);
}

}  // namespace velmora::data
