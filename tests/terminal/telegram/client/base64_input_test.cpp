#include "terminal/telegram/base64_input.hpp"

#include <gtest/gtest.h>

namespace velmora::telegram {
namespace {

TEST(Base64Input, DecodesAsBrowsersDo) {
  struct Case {
    const char* input;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"aGVsbG8=", std::string("hello")},
      {"aGVsbG8", std::string("hello")},  // padding may be left out
      {"aGVs\nbG8g d29y bGQ=", std::string("hello world")},
      {"data:image/png;base64,aGk=", std::string("hi")},
      {"a,b,aGk=", std::nullopt},  // only the first comma splits: "b,aGk=" is not base64
      {"", std::string()},
      {"data:,", std::string()},
      {"+/+/", std::string("\xfb\xff\xbf", 3)},
      {"aGVsbG8===", std::nullopt},
      {"aGVsb", std::nullopt},  // a length of 4n+1 can't be base64
      {"aGV-bG8=", std::nullopt},
      {"aG=sbG8=", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeBase64Input(c.input), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace velmora::telegram
