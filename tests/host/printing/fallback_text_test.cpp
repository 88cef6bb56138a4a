/*
 * Tests render_fallback_text, which turns receipt HTML into plain printer text. Blocks start new
 * lines, inline text flows and wraps at 64 columns counted in characters, and tables, lists, rules
 * and preformatted text each get their own layout. Content that would not appear on paper, and
 * control characters that could act as printer commands, are removed. A successful result ends
 * with two line feeds; a page with no printable text, or one that cannot be parsed within the time
 * given, returns an error instead.
 */
#include "host/printing/fallback_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "host/printing/text_layout.hpp"

namespace velmora::host {
namespace {

using ::testing::ElementsAre;

// The rendered text without its two closing line feeds, as lines.
std::vector<std::string> rendered_lines(const std::string& html) {
  const auto out = render_fallback_text(html);
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; on
  // failure no lines come back, so the caller's comparison fails too.
  EXPECT_TRUE(out.ok()) << out.error;
  if (!out.ok()) return {};
  const std::string& text = *out.value;
  EXPECT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
  std::vector<std::string> lines;
  // getline drops the separators and gives no trailing empty entry, so each element is exactly the
  // text between two line feeds.
  std::istringstream in(text.substr(0, text.size() - 2));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FallbackText, BlocksGoOnTheirOwnLinesAndInlineTextFlows) {
  // Title, style and script text is dropped, entities are decoded, runs of spaces collapse to one,
  // and br ends a line just as a block does.
  EXPECT_THAT(rendered_lines("<html><head><title>Ticket</title><style>p{color:red}</style>"
                             "<script>var x = 1;</script></head><body>"
                             "<h1>Caf&eacute;   du <b>Port</b></h1><p>Table 4<br>Serveur: Ali</p>"
                             "<div>Merci<span>!</span></div></body></html>"),
              ElementsAre("Café du Port", "Table 4", "Serveur: Ali", "Merci!"));
}

TEST(FallbackText, WrapsAt64ColumnsCountingCharactersNotBytes) {
  std::string words;
  for (int i = 0; i < 20; ++i) words += "caf\xC3\xA9 ";  // 4 columns, 5 bytes a word
  const auto lines = rendered_lines("<p>" + words + "</p>");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(text_columns(lines[0]), 64u);  // 13 words of 4 columns and 12 spaces, exactly
  EXPECT_EQ(lines[0].back(), '\xA9');      // lines break between words only
  // The remaining 7 words and 6 spaces make the 34 columns of the second line, and the trailing
  // space is not printed.
  EXPECT_EQ(text_columns(lines[1]), 34u);
}

TEST(FallbackText, AWordWiderThanALineIsCut) {
  const std::string word(150, 'x');
  // 150 = 64 + 64 + 22: a word with no break point is cut into full-width pieces.
  EXPECT_THAT(rendered_lines("<p>" + word + "</p>"),
              ElementsAre(std::string(64, 'x'), std::string(64, 'x'), std::string(22, 'x')));
}

TEST(FallbackText, TableRowsPutTheLastCellAtTheRightEdgeWhenTheyFit) {
  const auto lines = rendered_lines(
      "<table><tr><th>Article</th><th>Total</th></tr>"
      "<tr><td>2 x Caf&eacute; noir</td><td>24,00 DH</td></tr>"
      "<tr><td>" +
      std::string(60, 'a') + "</td><td>9,00</td></tr></table>");
  // Article and Total fit with 52 spaces between them (7 + 52 + 5 = 64), and the item row is
  // padded to 64 with the amount at the right edge. A 60-letter cell plus a space and 9,00 would
  // need 65 columns.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Article" + std::string(52, ' ') + "Total");
  EXPECT_EQ(text_columns(lines[1]), 64u);
  EXPECT_EQ(lines[1].substr(0, 15), "2 x Caf\xC3\xA9 noir ");
  EXPECT_EQ(lines[1].substr(lines[1].size() - 8), "24,00 DH");
  // Too wide together: each cell on its own line.
  EXPECT_EQ(lines[2], std::string(60, 'a'));
  EXPECT_EQ(lines[3], "9,00");
}

TEST(FallbackText, ListsPreformattedTextAndRules) {
  // Unordered items get "- ", ordered items are numbered from the start attribute, and hr becomes
  // 64 dashes. pre keeps its spaces, and a leading tab becomes 8 spaces.
  EXPECT_THAT(rendered_lines("<ul><li>Sucre</li><li>Lait</li></ul>"
                             "<ol start=\"3\"><li>Un</li><li>Deux</li></ol>"
                             "<hr><pre>a    b\n\tc</pre>"),
              ElementsAre("- Sucre", "- Lait", "3. Un", "4. Deux", std::string(64, '-'), "a    b",
                          "        c"));
}

TEST(FallbackText, ATabAtTheEndOfAFullPreformattedLineWrapsOnce) {
  // A tab after 64 letters has no room left, so it opens the next line and expands there, without
  // leaving an empty line between.
  EXPECT_THAT(rendered_lines("<pre>" + std::string(64, 'x') + "\ty</pre>"),
              ElementsAre(std::string(64, 'x'), "        y"));
}

TEST(FallbackText, LeavesOutWhatIsNotPrintedOnPaper) {
  // Dropped: the hidden attribute, display:none in any letter case and with a space, buttons,
  // images including their alt text, and svg content.
  EXPECT_THAT(rendered_lines("<p>Total</p><div hidden>secret</div>"
                             "<div style=\"DISPLAY: none\">no-print</div>"
                             "<button>Imprimer</button><img src=\"logo.png\" alt=\"Logo\">"
                             "<svg><text>icon</text></svg><p>Fin</p>"),
              ElementsAre("Total", "Fin"));
}

TEST(FallbackText, NoBreakSpacesBecomeSpacesAndCarriageReturnsGo) {
  // A CRLF inside pre becomes one line feed, and &nbsp; becomes a plain space.
  const auto out = render_fallback_text("<pre>A\r\nB</pre><p>12&nbsp;DH</p>");
  ASSERT_TRUE(out.ok()) << out.error;
  EXPECT_EQ(*out.value, "A\nB\n12 DH\n\n");
  EXPECT_EQ(out.value->find('\r'), std::string::npos);
}

// An ESC p would open the cash drawer, a GS V cut the paper: text from the page never carries a
// printer command, whether typed raw or written as a character reference.
TEST(FallbackText, ControlCharactersNeverReachThePrinter) {
  const auto out = render_fallback_text(
      "<p>Atay\x1bp\x19 menthe</p><pre>Msemen&#27;&#x1d;V&#1; x2&#127;</pre>");
  ASSERT_TRUE(out.ok()) << out.error;
  const std::string& text = *out.value;
  EXPECT_EQ(text.substr(text.find("Msemen")), "MsemenV x2\n\n");
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Below 0x20, only line feed and tab may appear.
    EXPECT_TRUE(byte >= 0x20 || c == '\n' || c == '\t') << "byte " << int(byte) << " in " << text;
    EXPECT_NE(byte, 0x7f) << text;
  }
}

TEST(FallbackText, NothingPrintableIsRefused) {
  // Each of these reduces to no printable text, including a lone &nbsp; and breaks next to a
  // hidden rule, and all get the same message.
  for (const char* html : {"<img src=\"logo.png\">", "   \n\t ", "<p>&nbsp;</p>",
                           "<html><head><title>Only a title</title></head><body></body></html>",
                           "<br><br><hr style=\"display:none\">"}) {
    const auto out = render_fallback_text(html);
    EXPECT_FALSE(out.ok()) << html;
    EXPECT_EQ(out.error, "HTML fallback has no printable text.") << html;
  }
}

TEST(FallbackText, APageTooDeepToParseInTimeIsRefusedNotWaitedFor) {
  // The parser's time grows with the square of the nesting; this one would take minutes.
  std::string html;
  for (int i = 0; i < 40000; ++i) html += "<div>";
  html += "x";
  // The time limit is a parameter, and the error reports it in milliseconds.
  const auto out = render_fallback_text(html, std::chrono::milliseconds(200));
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error, "Unable to parse HTML fallback content: parsing took longer than 200 ms");
}

TEST(FallbackText, DeepButParseableNestingIsWalkedWithoutRecursion) {
  std::string html;
  // 300 elements are opened and none closed, yet the text comes out as a single line.
  for (int i = 0; i < 100; ++i) html += "<table><tr><td>";
  html += "deep";
  EXPECT_THAT(rendered_lines(html), ElementsAre("deep"));
}

}  // namespace
}  // namespace velmora::host
