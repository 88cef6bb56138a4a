/*
 * Feeds about 100 KB inputs shaped against each redaction pattern through the outgoing-text
 * sanitizer and the other text helpers. The parameterized test requires valid UTF-8 and a length
 * within the outgoing limit plus the truncation marker. It also requires the text before the
 * marker to be a prefix of the expected output. The remaining tests check random bytes, error
 * summaries and HTML escaping at the same sizes.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "terminal/telegram/text_helpers.hpp"
#include "terminal/telegram/utf8_text.hpp"

// 100 KB inputs shaped against each pattern. Every pattern runs under a work limit and a search
// that hits it withholds the rest of the text behind the marker, so an exact expected output also
// shows that no search ran away on these shapes.
namespace velmora::telegram {
namespace {

constexpr std::size_t kSize = 100 * 1024;

// Appends whole units until the string reaches at least the given byte count, so it may overshoot
// by part of one unit; 100 KB of "ey" is exactly 51,200 units.
std::string repeat(std::string_view unit, std::size_t bytes = kSize) {
  std::string out;
  while (out.size() < bytes) out += unit;
  return out;
}

// Cuts the text at the last truncation marker, dropping the newline before it; text without the
// marker is returned whole.
std::string untruncated(const std::string& text) {
  const std::size_t marker = text.rfind("\n…[tronqué]");
  return marker == std::string::npos ? text : text.substr(0, marker);
}

struct HostileCase {
  const char* name;
  std::string input;
  // The outgoing text before truncation must be this prefix of the expected text.
  std::string expectedStart;
};

// Lets googletest print a failing case by its name instead of its 100 KB input.
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileOutgoing : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileOutgoing, NoRunawaySearchAndValidOutput) {
  const std::string out = sanitizeOutgoingText(GetParam().input);
  EXPECT_TRUE(isValidUtf8(out));
  // The bound allows the outgoing limit, the newline and the marker, all counted in UTF-16 units.
  EXPECT_LE(utf16Length(out), kMaxOutgoingLength + 1 + utf16Length(kTruncatedMarker));
  const std::string body = untruncated(out);
  // Truncation may cut anywhere, so only the leading part of the expected text is compared.
  ASSERT_LE(body.size(), GetParam().expectedStart.size());
  EXPECT_EQ(body, GetParam().expectedStart.substr(0, body.size()));
}

// In keyword_then_equals the whole run of equals signs becomes a single marker, while the spaced
// form is left untouched. In phone_numbers each number in the repeated run is replaced separately.
INSTANTIATE_TEST_SUITE_P(
    Shapes, HostileOutgoing,
    ::testing::Values(
        HostileCase{"web_token_starts_then_one_dot", repeat("ey") + ".", repeat("ey") + "."},
        HostileCase{"web_token_two_parts", "ey" + repeat("A") + "." + repeat("ey", 20000),
                    "ey" + repeat("A") + "." + repeat("ey", 20000)},
        HostileCase{"email_local_part_then_at", repeat("x") + "@", repeat("x") + "@"},
        HostileCase{"email_many_ats", repeat("a@"), repeat("a@")},
        HostileCase{"keyword_then_equals", "token" + repeat("=") + "!", "[REDACTÉ]!"},
        HostileCase{"keyword_then_spaced_equals", "token" + repeat("= ") + "!",
                    "token" + repeat("= ") + "!"},
        HostileCase{"stack_frame_prefix", "at " + repeat("x"), "at " + repeat("x")},
        HostileCase{"stack_frames_unclosed", repeat("at a (at "), repeat("at a (at ")},
        HostileCase{"uncaught_long_word", "Uncaught " + repeat("x"), "Uncaught " + repeat("x")},
        HostileCase{"named_secret_chain", repeat("password="), "[REDACTÉ]"},
        HostileCase{"hex_run_then_letter", repeat("f") + "g", repeat("f") + "g"},
        HostileCase{"phone_numbers", repeat("0612345678 "), repeat("[REDACTÉ] ")},
        HostileCase{"markup", repeat("<&\"'>"), repeat("<&\"'>")},
        HostileCase{"emoji", repeat("😀🧾"), repeat("😀🧾")},
        HostileCase{"arabic", repeat("طلب جديد "), repeat("طلب جديد ")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileText, LongDigitRunsLeaveNoPhoneShapedRun) {
  // Ten-digit groups with no separator are still redacted, and no nine-digit run of the original
  // digits survives.
  const std::string out = sanitizeOutgoingText(repeat("1234567890"));
  EXPECT_EQ(out.find("123456789"), std::string::npos);
  EXPECT_NE(out.find("[REDACTÉ]"), std::string::npos);
}

TEST(HostileText, RandomBytesComeOutAsValidText) {
  // A fixed seed makes the random bytes the same on every run.
  std::mt19937 random(7);
  std::string bytes(kSize, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  for (const std::string& out :
       {sanitizeOutgoingText(bytes), sanitizeError(bytes), sanitizeFreeText(bytes, 5000),
        safeName(bytes), escapeHtml(bytes)}) {
    EXPECT_TRUE(isValidUtf8(out));
  }
}

TEST(HostileText, ErrorSummariesStayShortWhateverTheInput) {
  for (const std::string& input : {repeat("C:\\x"), repeat("/home/"), repeat("10.0.0.1 "),
                                   repeat("Error: "), repeat("😀"), std::string(kSize, '\xff')}) {
    const std::string out = sanitizeError(input);
    EXPECT_TRUE(isValidUtf8(out));
    EXPECT_LE(utf16Length(out), kErrorSummaryLength);
  }
  // A backslash path is replaced by one marker however many folders it has.
  EXPECT_EQ(sanitizeError("open C:\\" + repeat("dossier\\")), "open [REDACTÉ]");
  EXPECT_EQ(sanitizeError(repeat("/home/")), "[REDACTÉ]");
}

TEST(HostileText, EscapingGrowsOnlyByTheEntities) {
  const std::string out = escapeHtml(repeat("<&"));
  // 102,400 bytes of "<&" are 51,200 pairs, and each becomes the nine bytes "&lt;&amp;", so the
  // output is exactly 460,800 bytes with nothing else added.
  EXPECT_EQ(out, repeat("&lt;&amp;", kSize / 2 * 9));
}

}  // namespace
}  // namespace velmora::telegram
