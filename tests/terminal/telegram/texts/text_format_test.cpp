/*
 * Pins the output of the text helpers with table-driven cases. It covers durations, identifier
 * hashes, money and plain amounts, fixed and shortest number forms, local dates and times, line
 * joining, UTF-8 repair and UTF-16-aware prefixes. Each row streams its input on failure, so the
 * failing case is named.
 */
#include <gtest/gtest.h>

#include <string>

#include "terminal/runtime/moments.hpp"
#include "terminal/telegram/number_text.hpp"
#include "terminal/telegram/text_helpers.hpp"
#include "terminal/telegram/utf8_text.hpp"

namespace velmora::telegram {
namespace {

using runtime::fromLocal;

// Minutes are truncated, not rounded: 59,999 ms is still 0 min. 65 × 60,000 ms is 65 min, which
// crosses the hour and prints as 1h05. Negative spans clamp to 0 min.
TEST(FormatDuration, MinutesAndHours) {
  const struct {
    std::int64_t ms;
    const char* expected;
  } cases[] = {
      {65 * 60'000, "1h05"},
      {59'999, "0 min"},
      {60'000, "1 min"},
      {-5'000, "0 min"},
      {59 * 60'000, "59 min"},
      {60 * 60'000, "1h00"},
      {(26 * 60 + 59) * 60'000 + 59'999, "26h59"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDuration(c.ms), c.expected) << c.ms;
}

TEST(HashIdentifier, Djb2XorOverUtf16Units) {
  const struct {
    std::string text;
    const char* expected;
  } cases[] = {
      {"abc", "0b873285"},     {"é", "0002b54c"},  // one unit
      {"😀", "0050fe98"},                           // a surrogate pair: two units
      {"user-42", "8fe900ff"}, {std::string(1000, 'a'), "807b4785"},
      {"\xff", "00024a58"},  // invalid byte hashed as U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(hashIdentifier(c.text), c.expected) << c.text;
  // An empty identifier gives a fixed word instead of a hash, while hashText shows the bare value
  // for the same input.
  EXPECT_EQ(hashIdentifier(""), "unknown");
  EXPECT_EQ(hashText(""), "00001505");  // the bare hash keeps its seed
}

// Rounding acts on the stored double, so 1.005 goes down while an exact half such as 0.125 goes
// away from zero; -0.001 prints with no minus sign.
TEST(FormatMoney, TwoDecimalsRoundedLikeTheTill) {
  const struct {
    double amount;
    const char* expected;
  } cases[] = {
      {87.5, "87.50 DH"},
      {0, "0.00 DH"},
      {12.345, "12.35 DH"},
      {1.005, "1.00 DH"},  // 1.005 is stored as 1.00499…
      {0.125, "0.13 DH"},  // an exact half goes away from zero
      {-0.125, "-0.13 DH"},
      {-12.5, "-12.50 DH"},
      {-0.001, "0.00 DH"},
      {999.995, "1000.00 DH"} /* stored as 999.99500000000000454… */,
      {1234567.891, "1234567.89 DH"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatMoney(c.amount, "DH"), c.expected) << c.amount;
  EXPECT_EQ(formatMoney(3, "&lt;€&gt;"), "3.00 &lt;€&gt;");  // escaping is the caller's
}

// The cut comes before escaping: "<b>DIRHA" is the first eight characters, and only then do the
// brackets become entities; the Arabic case counts characters, not bytes.
TEST(FormatAmountPlain, CurrencyCutToEightThenEscaped) {
  EXPECT_EQ(formatAmountPlain(5, "DH"), "5.00 DH");
  EXPECT_EQ(formatAmountPlain(5, "<b>DIRHAMS</b>"), "5.00 &lt;b&gt;DIRHA");
  EXPECT_EQ(formatAmountPlain(5, "درهم مغربي"), "5.00 درهم مغر");
}

TEST(NumberText, FixedAndShortestForms) {
  EXPECT_EQ(toFixed(12.25, 1), "12.3");
  EXPECT_EQ(toFixed(99.5, 0), "100");
  EXPECT_EQ(toFixed(0.04, 1), "0.0");
  EXPECT_EQ(toFixed(9.96, 1), "10.0");
  EXPECT_EQ(formatNumber(5), "5");
  EXPECT_EQ(formatNumber(2.5), "2.5");
  EXPECT_EQ(formatNumber(-3), "-3");
  EXPECT_EQ(formatNumber(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(formatNumber(1e21), "1e+21");
  // Ties go toward positive infinity (-2.5 gives -2), unlike formatMoney. 0.49999999999999994 plus
  // 0.5 is 1.0 in double arithmetic, yet the result must stay 0.
  EXPECT_EQ(roundHalfUp(2.5), 3);
  EXPECT_EQ(roundHalfUp(-2.5), -2);
  EXPECT_EQ(roundHalfUp(0.49999999999999994), 0);
  EXPECT_EQ(roundHalfUp(6.666), 7);
}

TEST(FormatDateTime, LocalCalendar) {
  // Dates print day first with zero padding, and the 59 seconds are dropped, not rounded into the
  // next minute.
  const runtime::Millis moment = fromLocal(2026, 8, 3, 9, 5, 59);
  EXPECT_EQ(formatDate(moment), "03/08/2026");
  EXPECT_EQ(formatTime(moment), "09:05");
  EXPECT_EQ(formatTime(fromLocal(2026, 1, 1, 23, 59)), "23:59");
  EXPECT_EQ(formatTime(fromLocal(2026, 1, 1, 0, 0)), "00:00");
}

TEST(JoinLines, DropsEmptyEntriesOnly) {
  // The entry "\nc" keeps its own newline, which leaves a blank line between b and c.
  EXPECT_EQ(joinLines({"a", "", "b", "\nc", ""}), "a\nb\n\nc");
  EXPECT_EQ(joinLines({}), "");
  EXPECT_EQ(joinLines({"", ""}), "");
}

TEST(Utf8Text, RepairReplacesEachMaximalInvalidSubpart) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"ok", "ok"},
      {"\x80", "\uFFFD"},
      {"a\xc3", "a\uFFFD"},                              // cut sequence at the end
      {"\xe2\x82z", "\uFFFDz"},                          // cut sequence in the middle
      {"\xc0\xaf", "\uFFFD\uFFFD"},                      // overlong
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},            // an encoded lone surrogate
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xf0\x9f\x98\x80", "😀"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(repairUtf8(c.input), c.expected);
    // An input counts as valid exactly when repair leaves it unchanged, so each row checks both
    // functions.
    EXPECT_EQ(isValidUtf8(c.input), c.input == c.expected);
  }
}

TEST(Utf8Text, PrefixCountsUtf16UnitsAndKeepsPairsWhole) {
  // The three characters take 1, 2 and 1 UTF-16 units, so a prefix of 2 stops before the pair
  // instead of splitting it.
  EXPECT_EQ(utf16Length("a😀é"), 4u);
  EXPECT_EQ(utf16Prefix("a😀é", 1), "a");
  EXPECT_EQ(utf16Prefix("a😀é", 2), "a");
  EXPECT_EQ(utf16Prefix("a😀é", 3), "a😀");
  EXPECT_EQ(utf16Prefix("a😀é", 99), "a😀é");
  EXPECT_EQ(trimSpace("\u2028 x y\u00a0\t"), "x y");
}

}  // namespace
}  // namespace velmora::telegram
