#include "host/printing/payload_decoding.hpp"

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

constexpr const char* kBadLength = "RAW ESC/POS hex payload has invalid length.";
constexpr const char* kBadChars = "RAW ESC/POS payload has invalid hex characters.";

struct HexCase {
  const char* input;
  std::string bytes;  // expected bytes when error is null
  const char* error;
};

TEST(DecodeEscposHex, DecodesOrRefusesWithTheTerminalsMessage) {
  const HexCase cases[] = {
      {"1b40", std::string("\x1b\x40", 2), nullptr},
      {"1B40", std::string("\x1b\x40", 2), nullptr},      // either case
      {"  1b40\n", std::string("\x1b\x40", 2), nullptr},  // trimmed first
      {"\xC2\xA0"
       "00ff\t",
       std::string("\x00\xff", 2), nullptr},  // Unicode white space too
      {"00", std::string(1, '\0'), nullptr},
      {"1b4", "", kBadLength},
      {"1b 40", "", kBadLength},  // odd because of the space: length is checked first
      {"1b  40", "", kBadChars},  // even, with inner spaces
      {"1g40", "", kBadChars},
      {"0x1b", "", kBadChars},
      {"\xC3\xA9"
       "00",
       "", kBadChars},  // a non-ASCII character of two bytes keeps the length even
  };
  for (const auto& c : cases) {
    const auto out = decode_escpos_hex(c.input);
    if (c.error) {
      EXPECT_FALSE(out.ok()) << c.input;
      EXPECT_EQ(out.error, c.error) << c.input;
    } else {
      ASSERT_TRUE(out.ok()) << c.input << ": " << out.error;
      EXPECT_EQ(*out.value, c.bytes) << c.input;
    }
  }
}

TEST(DecodeEscposHex, EveryByteValueRoundTrips) {
  std::string hex;
  std::string bytes;
  static const char digits[] = "0123456789abcdef";
  for (int b = 0; b < 256; ++b) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
    bytes.push_back(static_cast<char>(b));
  }
  const auto out = decode_escpos_hex(hex);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out.value, bytes);
}

TEST(DecodeBase64Strict, AcceptsOnlyCanonicalPaddedBase64) {
  const struct {
    const char* input;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", std::string()},
      {"Zg==", std::string("f")},
      {"Zm8=", std::string("fo")},
      {"Zm9v", std::string("foo")},
      {"G0A=", std::string("\x1b@")},
      {"+/8=", std::string("\xfb\xff")},
      {"Zg", std::nullopt},  // padding missing
      {"Zm8", std::nullopt},
      {"Zg=", std::nullopt},
      {"Zh==", std::nullopt},  // unused bits set: not the canonical form of "f"
      {"Zm9=", std::nullopt},
      {"Zg==Zg==", std::nullopt},  // padding in the middle
      {"Z===", std::nullopt},
      {"Zm9v\n", std::nullopt},  // no white space inside or around
      {"Zm 9v", std::nullopt},
      {"-_8=", std::nullopt},  // the URL-safe alphabet is not this one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_base64_strict(c.input), c.bytes) << '"' << c.input << '"';
  }
}

}  // namespace
}  // namespace velmora::host
