/*
 * Tests the ticket code printed on receipts: keyed parts ORD, TS, U and SIG joined by pipes. SIG
 * is a 32-bit FNV-1a hash over the UTF-16 units of a pipe-joined signed text, written as seven
 * base-36 characters. buildTicketCode picks the order id, a timestamp in seconds and a user id,
 * each with fallbacks. parseTicketCode reads a code back, recomputes the expected signature from
 * the fields it read and reports whether it matches. The signed text ends with
 * ticketSigningText(), so a signature depends on that text as well as on the fields.
 */
#include "terminal/printing/ticket_code.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/terminal/printing/ticket_fixtures.hpp"

namespace velmora::printing {
namespace {

// Byte-wise FNV-1a over explicit input values, as the published algorithm states it.
std::uint32_t referenceFnv(std::initializer_list<std::uint32_t> values) {
  std::uint32_t hash = 2166136261u;
  // Each value is folded in whole, so a unit above 255 goes in as one step. The unsigned multiply
  // wraps modulo 2^32.
  for (std::uint32_t v : values) hash = (hash ^ v) * 16777619u;
  return hash;
}

TEST(TicketSignature, Fnv1aMatchesPublishedVectorsAndHashesUtf16Units) {
  // Empty input leaves the starting value unchanged.
  EXPECT_EQ(fnv1a32Utf16(""), 0x811C9DC5u);
  EXPECT_EQ(fnv1a32Utf16("a"), 0xE40C292Cu);
  EXPECT_EQ(fnv1a32Utf16("foobar"), 0xBF9CF968u);
  // "é" is one UTF-16 unit (0xE9), not its two UTF-8 bytes.
  EXPECT_EQ(fnv1a32Utf16("é"), referenceFnv({0xE9}));
  // A character outside the BMP is two surrogate units.
  EXPECT_EQ(fnv1a32Utf16("\xF0\x9F\x98\x80"), referenceFnv({0xD83D, 0xDE00}));
  // An Arabic letter is one unit above 255, hashed whole.
  EXPECT_EQ(fnv1a32Utf16("\xD8\xB4"), referenceFnv({0x0634}));
}

TEST(TicketSignature, Base36UpperCasePaddedToSeven) {
  EXPECT_EQ(toBase36(0, 7), "0000000");
  EXPECT_EQ(toBase36(35, 7), "000000Z");
  EXPECT_EQ(toBase36(36, 7), "0000010");
  // The largest 32-bit value fits in seven digits because 36^7 = 78,364,164,096 exceeds
  // 4,294,967,295.
  EXPECT_EQ(toBase36(0xFFFFFFFFu, 7), "1Z141Z3");
}

TEST(TicketSignature, SignsIdTimestampUserVersionAndTheBuildText) {
  ASSERT_FALSE(ticketSigningText().empty());
  // Signed layout: id, seconds, user, the fixed "v1", then the build text, all joined by pipes.
  const std::string signedText = "order-1|1736937000|user-2|v1|" + std::string(ticketSigningText());
  EXPECT_EQ(ticketSignature("order-1", 1736937000, "user-2"),
            toBase36(fnv1a32Utf16(signedText), 7));
  EXPECT_NE(ticketSignature("order-1", 1736937000, "user-2"),
            ticketSignature("order-1", 1736937001, "user-2"));
}

TEST(TicketCode, FieldsOfAPaidOrder) {
  const data::Order order = testing::paidCashOrderAtTable();
  // TS comes from paidAt floored to seconds: 1736937000000 ms becomes 1736937000.
  const std::string code = buildTicketCode(order, 0);
  EXPECT_EQ(code, "ORD:order-1736937000000|TS:1736937000|U:user-2|SIG:" +
                      ticketSignature("order-1736937000000", 1736937000, "user-2"));
}

// TS falls back from paidAt to createdAt (five minutes earlier) and then to the millisecond
// argument, floored to seconds. U falls back from cashierUserId to createdById and then to
// "inconnu" when blank. A negative moment gives TS:0.
TEST(TicketCode, MomentAndUserFallBacks) {
  data::Order order = testing::paidCashOrderAtTable();
  order.paidAt.reset();
  order.cashierUserId.reset();
  EXPECT_THAT(
      buildTicketCode(order, 0),
      ::testing::HasSubstr("|TS:" + std::to_string(testing::kCreatedAtMs / 1000) + "|U:user-2|"));
  order.createdAt.reset();
  order.createdById = "  ";
  EXPECT_THAT(buildTicketCode(order, 1'700'000'000'999),
              ::testing::HasSubstr("|TS:1700000000|U:inconnu|"));
  order.createdAt = data::Moment{-5000};
  EXPECT_THAT(buildTicketCode(order, 0), ::testing::HasSubstr("|TS:0|"));
}

TEST(TicketCode, EmptyIdIsUnknownAndStillVerifies) {
  data::Order order = testing::paidCashOrderAtTable();
  order.id = "   ";
  const std::string code = buildTicketCode(order, 0);
  // rfind at position 0 is a starts-with check. A blank id becomes "inconnu", and the signature is
  // computed over that same text, so it still verifies.
  EXPECT_EQ(code.rfind("ORD:inconnu|", 0), 0u) << code;
  const auto parsed = parseTicketCode(code);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->orderId, "inconnu");
  EXPECT_TRUE(parsed->validSignature);
}

TEST(ParseTicketCode, ReadsBackWhatWasBuilt) {
  const data::Order order = testing::paidCashOrderAtTable();
  const std::string code = buildTicketCode(order, 0);
  // Surrounding whitespace is trimmed, and raw holds the trimmed code.
  const auto parsed = parseTicketCode("  " + code + "\n");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->orderId, order.id);
  EXPECT_EQ(parsed->timestampUnix, 1736937000);
  EXPECT_EQ(parsed->userId, "user-2");
  EXPECT_EQ(parsed->signature, parsed->expectedSignature);
  EXPECT_TRUE(parsed->validSignature);
  EXPECT_EQ(parsed->raw, code);
}

TEST(ParseTicketCode, LayoutVariationsStillVerify) {
  const std::string sig = ticketSignature("o-1", 1700000000, "u-1");
  std::string lower = sig;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Keys and the SIG value are matched regardless of case. Spaces around keys and values are
  // ignored, parts may come in any order, and a fractional TS is floored. Empty parts and parts
  // without a known key are skipped, and a repeated key keeps its last value.
  const std::vector<std::string> codes = {
      "ORD:o-1|TS:1700000000|U:u-1|SIG:" + lower,                // letter case of SIG
      " sig : " + sig + " | u: u-1 |ts:1700000000.9| ord:o-1 ",  // order, spaces, keys
      "ORD:o-1||TS:1700000000|U:u-1||SIG:" + sig,                // empty parts
      "ORD:old|TS:1700000000|U:u-1|SIG:" + sig + "|ORD:o-1",     // later key wins
      "ORD:o-1|TS:1700000000|U:u-1|:ignored|SIG:" + sig + "|X",  // parts without a key
  };
  for (const std::string& code : codes) {
    const auto parsed = parseTicketCode(code);
    ASSERT_TRUE(parsed) << code;
    EXPECT_EQ(parsed->orderId, "o-1") << code;
    EXPECT_EQ(parsed->timestampUnix, 1700000000) << code;
    EXPECT_TRUE(parsed->validSignature) << code;
  }
}

TEST(ParseTicketCode, TamperedCodeParsesButDoesNotVerify) {
  const std::string sig = ticketSignature("o-1", 1700000000, "u-1");
  // A well-formed but altered code still parses. Only validSignature shows the mismatch, since
  // expectedSignature is rebuilt from the altered fields.
  const auto parsed = parseTicketCode("ORD:o-2|TS:1700000000|U:u-1|SIG:" + sig);
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->validSignature);
  EXPECT_EQ(parsed->expectedSignature, ticketSignature("o-2", 1700000000, "u-1"));
}

TEST(ParseTicketCode, WhatIsNotATicketCodeGivesNothing) {
  // Rejected: fewer than four parts, a missing SIG or TS, a TS that is not a number or floors to
  // zero or below, an empty id, and a time far beyond any real moment.
  const std::vector<std::string> texts = {
      "",
      "   ",
      "hello",
      "ORD:o-1|TS:1700000000|U:u-1",           // three parts
      "ORD:o-1|TS:1700000000|U:u-1|X:1",       // four parts, no SIG
      "ORD:o-1|TS:0|U:u-1|SIG:ABCDEFG",        // zero time
      "ORD:o-1|TS:0.5|U:u-1|SIG:ABCDEFG",      // floors to zero
      "ORD:o-1|TS:-20|U:u-1|SIG:ABCDEFG",      // negative
      "ORD:o-1|TS:soon|U:u-1|SIG:ABCDEFG",     // not a number
      "ORD:o-1|U:u-1|SIG:ABCDEFG|X:1",         // no TS
      "ORD:|TS:1700000000|U:u-1|SIG:ABCDEFG",  // empty id
      "ORD:o-1|TS:1e300|U:u-1|SIG:ABCDEFG",    // beyond any real moment
  };
  for (const std::string& text : texts) EXPECT_FALSE(parseTicketCode(text)) << text;
}

}  // namespace
}  // namespace velmora::printing
