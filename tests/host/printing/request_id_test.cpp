/*
 * Checks three helpers of the printing code: a templated SipHash keyed by two 64-bit halves, the
 * request id built from an optional order id, a millisecond time and a process id, and the mapping
 * of a print error message to a short kind. Each test walks a table of cases, so a new rule or
 * edge case is one more row.
 */
#include "host/printing/request_id.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "host/printing/print_error_kind.hpp"

namespace velmora::host {
namespace {

TEST(Siphash, MatchesTheReferenceVectors) {
  // The reference SipHash-2-4 vectors: key 00..0f, messages 00, 00 01, ... (same code path as
  // the 1-3 variant, which only changes the round counts).
  const std::uint64_t k0 = 0x0706050403020100ULL;
  const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  std::string message;
  EXPECT_EQ((siphash<2, 4>(k0, k1, message)), 0x726fdb47dd0e0e31ULL);
  // Fifteen bytes, 00 to 0e, cover one full 8-byte block plus a 7-byte tail.
  for (int i = 0; i < 15; ++i) message.push_back(static_cast<char>(i));
  EXPECT_EQ((siphash<2, 4>(k0, k1, message)), 0xa129ca6149be45e5ULL);
  // The two instantiations differ only in round counts, so different results show that the
  // template parameters are used.
  EXPECT_NE((siphash<1, 3>(k0, k1, message)), (siphash<2, 4>(k0, k1, message)));
}

TEST(GenerateRequestId, BaseFromTheOrderIdThenSixteenHexDigits) {
  const struct {
    std::optional<std::string> order_id;
    const char* base;
  } cases[] = {
      {std::nullopt, "print"},
      {std::string("order-42"), "order-42"},
      {std::string("  order 42\tB  "), "order-42-B"},
      {std::string("   "), ""},  // present but blank: an empty base, not "print"
      {std::string("abcdefghijklmnopqrstuvwxyz0123"), "abcdefghijklmnopqrstuvwx"},
      {std::string("caf\xC3\xA9\xE2\x80\x83"
                   "000000000000000000000000"),
       "caf\xC3\xA9-0000000000000000000"},  // 24 characters, not bytes; an em space is white space
  };
  // The id ends in a dash and sixteen lower-case hex digits, 17 characters in all, and everything
  // before that is the base.
  const std::regex tail("-[0-9a-f]{16}");
  for (const auto& c : cases) {
    const std::string id = generate_request_id(c.order_id, 1736900000000, 4242);
    ASSERT_GE(id.size(), 17u);
    // Cutting the 17-character tail leaves the base, so a blank order id gives an id of exactly 17
    // characters.
    EXPECT_EQ(id.substr(0, id.size() - 17), c.base);
    EXPECT_TRUE(std::regex_match(id.substr(id.size() - 17), tail)) << id;
  }
}

TEST(GenerateRequestId, DependsOnTimeProcessAndBase) {
  const auto id = [](std::uint64_t ms, std::uint32_t pid, const char* order) {
    return generate_request_id(std::string(order), ms, pid);
  };
  EXPECT_EQ(id(1000, 7, "o"), id(1000, 7, "o"));
  EXPECT_NE(id(1000, 7, "o"), id(1001, 7, "o"));
  EXPECT_NE(id(1000, 7, "o"), id(1000, 8, "o"));
  // substr(2) drops "o-" or "p-", so only the hash tails are compared: a different base must
  // change the hash itself, not just the prefix.
  EXPECT_NE(id(1000, 7, "o").substr(2), id(1000, 7, "p").substr(2));
}

TEST(ClassifyPrintError, FirstMatchingRuleWins) {
  const struct {
    const char* message;
    const char* kind;
  } cases[] = {
      {"Ethernet connection to 192.168.1.5:9100 failed: connect timeout", "timeout"},
      {"Ethernet write to 192.168.1.5:9100 failed: Broken pipe (os error 32)", "ethernet"},
      {"TCP reset", "ethernet"},
      {"Unable to open printer \"Bar\": The printer or class does not exist.", "spooler"},
      {"Unable to start print job: x", "spooler"},
      {"Unable to send bytes to printer: x", "unknown"},  // no rule names this one
      {"Printer driver missing", "driver"},
      {"Printer NOT FOUND", "driver"},
      {"Unable to parse HTML fallback content: invalid", "driver"},
      {"HTML fallback has no printable text.", "unknown"},
      {"RAW failed: RAW ESC/POS payload has invalid hex characters.. Fallback failed: Unable to "
       "start print job: stopped",
       "spooler"},
  };
  // Rule order matters: a connect timeout on an Ethernet connection comes out timeout, not
  // ethernet, so the timeout rule is tried before the Ethernet one.
  for (const auto& c : cases) EXPECT_STREQ(classify_print_error(c.message), c.kind) << c.message;
}

}  // namespace
}  // namespace velmora::host
