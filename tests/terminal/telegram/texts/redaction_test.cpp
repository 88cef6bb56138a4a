#include <gtest/gtest.h>

#include <string>

#include "terminal/telegram/redaction.hpp"
#include "terminal/telegram/text_helpers.hpp"
#include "terminal/telegram/utf8_text.hpp"

namespace velmora::telegram {
namespace {

struct RedactionCase {
  const char* name;
  std::string input;
  std::string expected;
};

void PrintTo(const RedactionCase& c, std::ostream* os) {
  *os << c.name;
}

class OutgoingRedaction : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(OutgoingRedaction, RedactsWhatThePatternsCover) {
  EXPECT_EQ(sanitizeOutgoingText(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutgoingRedaction,
    ::testing::Values(
        RedactionCase{"bot_token", "échec 123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsawq fin",
                      "échec [REDACTÉ] fin"},
        RedactionCase{"keyword_token_with_equals", "url?token=abcdefghijklmnop&x=1",
                      "url?[REDACTÉ]&x=1"},
        RedactionCase{"keyword_bearer_any_case", "Authorization: BEARER abcdefghijklmnopqrstuvwxyz",
                      "Authorization: [REDACTÉ]"},
        RedactionCase{"keyword_api_key", "api-key: 0aZ_0aZ_0aZ_0aZ_0a", "[REDACTÉ]"},
        RedactionCase{"keyword_value_too_short", "token=abcdefghijklmno", "token=abcdefghijklmno"},
        RedactionCase{"json_web_token",
                      "jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJhYmMifQ.dozjgNryP4J3jVmNHl0w5N_XgL0n",
                      "jwt [REDACTÉ]"},
        RedactionCase{"named_secret_assignment", "password=hunter22 ok", "[REDACTÉ] ok"},
        RedactionCase{"named_secret_json", R"({"client_secret": "s3cr3t!"})", "{[REDACTÉ]}"},
        RedactionCase{"hex_32_stays", "id a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6",
                      "id a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6"},
        RedactionCase{"hex_39_stays", "id a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6e7f8a9b",
                      "id a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6e7f8a9b"},
        RedactionCase{"hex_40_replaced", "sha A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5D6E7F8A9B0.",
                      "sha [REDACTÉ]."},
        RedactionCase{"card_number", "carte 4111 1111 1111 1111 refusée",
                      "carte [REDACTÉ] refusée"},
        RedactionCase{"moroccan_mobile_plus212", "Client +212 612345678 rappel",
                      "Client [REDACTÉ] rappel"},
        RedactionCase{"moroccan_mobile_leading_zero", "tel 0612345678.", "tel [REDACTÉ]."},
        RedactionCase{"amount_stays", "Total: 87.50 DH — 12345.67 DH",
                      "Total: 87.50 DH — 12345.67 DH"},
        RedactionCase{"millisecond_time_stamp", "ts=1736900000000 fin", "ts=[REDACTÉ] fin"},
        RedactionCase{"order_number_digits", "Commande ORD-20250115-1234 payée",
                      "Commande ORD-[REDACTÉ] payée"},
        RedactionCase{"email", "écrire à ali.b+caisse@example.ma svp", "écrire à [REDACTÉ] svp"},
        RedactionCase{"identity_document", "CIN AB123456 vérifiée", "CIN [REDACTÉ] vérifiée"},
        RedactionCase{"error_header", "Échec: TypeError: x is undefined\nsuite",
                      "Échec: Type[erreur interne]\nsuite"},
        RedactionCase{"stack_frame", "boom at doThing (/app/main.js:10:5) fin",
                      "boom [erreur interne] fin"},
        RedactionCase{"uncaught", "Uncaught RangeError here", "[erreur interne] here"},
        // The key only stands alone once the error name before it is replaced.
        RedactionCase{"key_glued_to_error_name",
                      "Uncaught TypeError" + std::string(46, 'B') + "\x8fm",
                      "[erreur interne][REDACTÉ]\uFFFDm"},
        RedactionCase{"private_address_stays_outgoing", "imprimante 10.1.2.3",
                      "imprimante 10.1.2.3"},
        RedactionCase{"html_and_emoji_untouched", "🧾 <b>Nouvelle commande #12</b>",
                      "🧾 <b>Nouvelle commande #12</b>"},
        RedactionCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutgoingText, LongTextKeepsItsFirst3800UnitsAndTheMarker) {
  const std::string text(4000, 'x');
  EXPECT_EQ(sanitizeOutgoingText(text), std::string(3800, 'x') + "\n…[tronqué]");
  EXPECT_EQ(sanitizeOutgoingText(std::string(3800, 'y')), std::string(3800, 'y'));
}

TEST(OutgoingText, CutNeverSplitsACharacter) {
  // 3799 units, then an emoji of two units that would straddle the limit.
  const std::string text = std::string(3799, 'x') + "😀" + std::string(10, 'y');
  const std::string out = sanitizeOutgoingText(text);
  EXPECT_EQ(out, std::string(3799, 'x') + "\n…[tronqué]");
  const std::string arabic = [] {
    std::string s;
    for (int i = 0; i < 3900; ++i) s += "ب";
    return s;
  }();
  const std::string cut = sanitizeOutgoingText(arabic);
  EXPECT_TRUE(isValidUtf8(cut));
  EXPECT_EQ(utf16Length(cut), 3800 + 1 + utf16Length("…[tronqué]"));
}

TEST(OutgoingText, InvalidUtf8IsRepairedBeforeMatching) {
  // A stray byte in front of a token must neither stop the redaction nor reach Telegram.
  const std::string text = "\xff\xfe 123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsawq \xc3";
  EXPECT_EQ(sanitizeOutgoingText(text), "\uFFFD\uFFFD [REDACTÉ] \uFFFD");
}

struct ErrorCase {
  const char* name;
  std::string input;
  std::string expected;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class ErrorRedaction : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorRedaction, SummarisesSafely) {
  EXPECT_EQ(sanitizeError(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorRedaction,
    ::testing::Values(
        ErrorCase{"token_in_url",
                  "request to /bot123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsawq/sendMessage failed",
                  "request to /bot[REDACTÉ]/sendMessage failed"},
        ErrorCase{"private_10_address_whole", "connect ECONNREFUSED 10.20.30.40:9100",
                  "connect ECONNREFUSED [REDACTÉ]:9100"},
        ErrorCase{"private_172_address", "host 172.16.0.9 down", "host [REDACTÉ] down"},
        ErrorCase{"public_address_stays", "host 8.8.4.4 down", "host 8.8.4.4 down"},
        ErrorCase{"not_private_172", "host 172.32.0.9 down", "host 172.32.0.9 down"},
        ErrorCase{"windows_path", R"(cannot open C:\Users\ali\AppData\settings.json)",
                  "cannot open [REDACTÉ]"},
        ErrorCase{"unix_path", "cannot read /home/ali/.config/velmora.json: denied",
                  "cannot read [REDACTÉ] denied"},
        ErrorCase{"cut_to_120", std::string(300, 'z'), std::string(120, 'z')},
        ErrorCase{"order_of_groups_secret_before_path", "/tmp/token=abcdefghijklmnopqrst",
                  "[REDACTÉ]"},
        ErrorCase{"key_glued_to_error_header", "Error: x\n" + std::string(40, 'f') + "Error: y",
                  "[erreur interne]\n[REDACTÉ][erreur interne]"},
        ErrorCase{"hex_key_inside_a_path", "C:\\tmp\\" + std::string(40, 'a') + ":1",
                  "[REDACTÉ]:1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorSummary, ThrownValuesOfEveryShape) {
  EXPECT_EQ(sanitizeError(std::runtime_error("Network down")), "Network down");
  EXPECT_EQ(sanitizeError(std::runtime_error("")), "Unknown error");
  EXPECT_EQ(sanitizeError(std::make_exception_ptr(std::logic_error("bad 0612345678"))),
            "bad [REDACTÉ]");
  EXPECT_EQ(sanitizeError(std::make_exception_ptr(42)), "Unknown error");
  EXPECT_EQ(sanitizeError(std::exception_ptr()), "Unknown error");
  EXPECT_EQ(sanitizeError(Json("plain text")), "plain text");
  EXPECT_EQ(sanitizeError(Json{{"message", "from object"}}), "from object");
  EXPECT_EQ(sanitizeError(Json{{"message", 404}}), "404");
  EXPECT_EQ(sanitizeError(Json{{"code", 1}}), "Unknown error");
  EXPECT_EQ(sanitizeError(Json(3.5)), "Unknown error");
  EXPECT_EQ(sanitizeError(Json()), "Unknown error");
}

TEST(FreeText, CutsThenRedactsThenEscapes) {
  EXPECT_EQ(sanitizeFreeText("sans <oignon> & \"sel\""),
            "sans &lt;oignon&gt; &amp; &quot;sel&quot;");
  EXPECT_EQ(sanitizeFreeText("appeler 0612345678"), "appeler [REDACTÉ]");
  // The cut comes first: a number cut in half is no longer a phone number.
  EXPECT_EQ(sanitizeFreeText("n 0612345678", 7), "n 06123");
  EXPECT_EQ(sanitizeFreeText("<<<<", 2), "&lt;&lt;");
  EXPECT_EQ(sanitizeFreeText(""), "");
  EXPECT_EQ(sanitizeFreeText(std::string(500, 'z')), std::string(200, 'z'));
}

TEST(SafeName, TrimsCutsAndEscapes) {
  EXPECT_EQ(safeName("  Salma \t\n"), "Salma");
  EXPECT_EQ(safeName("\u00a0Café\u3000"), "Café");
  EXPECT_EQ(safeName("O'Neil <b>"), "O&#39;Neil &lt;b&gt;");
  EXPECT_EQ(safeName(std::string(100, 'n')), std::string(80, 'n'));
  EXPECT_EQ(safeName(""), "");
  EXPECT_EQ(safeName("   "), "");
}

TEST(EscapeHtml, EntitiesWithAmpersandFirst) {
  EXPECT_EQ(escapeHtml("a<b & 'c' 'd'"), "a&lt;b &amp; &#39;c&#39; &#39;d&#39;");
  EXPECT_EQ(escapeHtml("&lt;"), "&amp;lt;");
  EXPECT_EQ(escapeHtml("\"x\" > y"), "&quot;x&quot; &gt; y");
  EXPECT_EQ(escapeHtml(""), "");
  EXPECT_EQ(escapeHtml("مرحبا 🙂"), "مرحبا 🙂");
}

// A pattern that backtracks exponentially, fenced by a small work limit: the unsearched rest of
// the text is withheld instead of passed through.
TEST(RedactionPattern, FailsClosedWhenTheWorkLimitIsReached) {
  const RedactionPattern runaway("(a+)+b", {.matchLimit = 10'000});
  const std::string hostile = std::string(40, 'a') + "c then b secret";
  EXPECT_EQ(runaway.apply(hostile), "[REDACTÉ]");
  // What was searched before the failure keeps its own redactions.
  EXPECT_EQ(runaway.apply("xx aab yy " + hostile), "xx [REDACTÉ][REDACTÉ]");
  EXPECT_EQ(runaway.apply("xx aab yy"), "xx [REDACTÉ] yy");
}

TEST(RedactionPattern, MinimumLengthKeepsShortMatches) {
  const RedactionPattern digits("\\d+", {.minMatchBytes = 3});
  EXPECT_EQ(digits.apply("1 22 333 4444"), "1 22 [REDACTÉ] [REDACTÉ]");
}

TEST(RedactionPattern, CommonSyntaxSpacesAndDots) {
  // \s takes the no-break space and the ideographic space; a dot stops at a line break only.
  const RedactionPattern spaced("a\\sb", {});
  EXPECT_EQ(spaced.apply("a\u00a0b a\u3000b a-b"), "[REDACTÉ] [REDACTÉ] a-b");
  const RedactionPattern dots("x.+", {});
  EXPECT_EQ(dots.apply("x\u00a0\u0085yz\nkeep"), "[REDACTÉ]\nkeep");
}

}  // namespace
}  // namespace velmora::telegram
