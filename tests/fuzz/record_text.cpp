// Stored records are read by a faster parser than Json::parse, which must not change any outcome:
// for every text, the same value (and dump), or the same error; and the same typed order whether
// it is read straight from the text or through the JSON tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/data/record_from_text.hpp"
#include "terminal/data/record_text.hpp"
#include "terminal/data/records.hpp"
#include "tests/support/json_read_outcome.hpp"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto expected = testing::jsonReadOutcome([&] { return Json::parse(text); });
  const auto actual = testing::jsonReadOutcome([&] { return data::parseRecordText(text); });
  if (!(actual == expected)) abort();
  const auto direct =
      testing::jsonReadOutcome([&] { return Json(data::recordFromText<data::Order>(text)); });
  const auto viaTree = testing::jsonReadOutcome(
      [&] { return Json(data::recordFromJson<data::Order>(Json::parse(text))); });
  if (!(direct == viaTree)) abort();
  return 0;
}
