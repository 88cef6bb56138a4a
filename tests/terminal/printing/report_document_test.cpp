/*
 * Tests how report orders are recognised and turned into printable text. isReportOrder looks only
 * at the order number. reportLines cleans the items' text under normalized receipt settings, and
 * its compact template keeps key lines. wrapReportLine breaks one line into pieces no wider than a
 * given width.
 */
#include "terminal/printing/report_document.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/terminal/printing/ticket_fixtures.hpp"

namespace velmora::printing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Applies one change to default settings and normalizes them. It takes a plain function pointer,
// so only captureless lambdas can be passed.
ReceiptSettings settingsWith(void (*change)(state::AppSettings&)) {
  state::AppSettings s;
  change(s);
  return normalizeReceiptSettings(s);
}

TEST(IsReportOrder, ByOrderNumberPrefix) {
  // Only the RESUME and SERVEUR report prefixes count, matched after trimming and regardless of
  // case. A CAISSE report and an ordinary order number do not count.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"RAPPORT-RESUME-2025", true},
      {"  rapport-serveur-x ", true},
      {"RAPPORT-CAISSE-1", false},
      {"ORD-20250115-1130", false},
      {"", false},
  };
  for (const auto& [number, expected] : cases) {
    data::Order order;
    order.orderNumber = number;
    EXPECT_EQ(isReportOrder(order), expected) << number;
  }
}

TEST(ReportLines, CollapsesSpacesDropsEmptyAndOptionallyThePeriod) {
  const data::Order order =
      testing::reportOrder({"  Rapport   de\tservice ", "", "   ", "Periode: 06:00 - 14:00",
                            "PERIODE du jour", "Periodes: 2", "Total:  120.00 DH"});
  // Runs of spaces and tabs collapse to one space, ends are trimmed, and blank lines are dropped.
  // Period lines are kept by default.
  EXPECT_THAT(reportLines(order, normalizeReceiptSettings({})),
              ElementsAre("Rapport de service", "Periode: 06:00 - 14:00", "PERIODE du jour",
                          "Periodes: 2", "Total: 120.00 DH"));
  const auto noPeriod =
      settingsWith([](state::AppSettings& s) { s.receiptShowReportPeriod = false; });
  // With the period off, "Periode" in any case followed by a colon or a space is dropped, while
  // "Periodes: 2" survives.
  EXPECT_THAT(reportLines(order, noPeriod),
              ElementsAre("Rapport de service", "Periodes: 2", "Total: 120.00 DH"));
}

TEST(ReportLines, CompactKeepsKeyLinesUpToNine) {
  const auto compact =
      settingsWith([](state::AppSettings& s) { s.receiptReportTemplate = "compact"; });
  std::vector<std::string> lines = {"Rapport resume",  "Caissier: Samir", "Date: 15/01/2025",
                                    "Totaux divers",   "Total cmd: 12",   "Especes: 80.00 DH",
                                    "Carte: 40.00 DH", "CASH drawer",     "cmd annulees: 0",
                                    "Total: 120.00 DH"};
  for (int i = 0; i < 5; ++i) lines.push_back("Cmd " + std::to_string(i));
  // Lines without a key word (Caissier, Totaux divers, Carte) are dropped and the rest keep input
  // order. The list stops at nine, which is why Cmd 2 to Cmd 4 are cut.
  EXPECT_THAT(
      reportLines(testing::reportOrder(lines), compact),
      ElementsAre("Rapport resume", "Date: 15/01/2025", "Total cmd: 12", "Especes: 80.00 DH",
                  "CASH drawer", "cmd annulees: 0", "Total: 120.00 DH", "Cmd 0", "Cmd 1"));
}

TEST(ReportLines, CompactWithoutKeyLinesKeepsTheFirstNine) {
  const auto compact =
      settingsWith([](state::AppSettings& s) { s.receiptReportTemplate = "compact"; });
  std::vector<std::string> lines;
  for (int i = 1; i <= 12; ++i) lines.push_back("Ligne " + std::to_string(i));
  const auto kept = reportLines(testing::reportOrder(lines), compact);
  // When no line matches a key word, the first nine lines are kept in order.
  EXPECT_THAT(kept, ElementsAreArray(std::vector<std::string>(lines.begin(), lines.begin() + 9)));
}

struct WrapCase {
  const char* name;
  std::string line;
  std::size_t width;
  std::vector<std::string> pieces;
};

class WrapReportLine : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapReportLine, Pieces) {
  EXPECT_EQ(wrapReportLine(GetParam().line, GetParam().width), GetParam().pieces);
}

// The cases fix these rules. The line is trimmed, and a blank line yields one empty piece. Words
// are packed greedily with single spaces, and extra spaces count for nothing. A line of exactly
// the width fits. A word longer than the width is cut into width-sized chunks. Width counts
// characters, not UTF-8 bytes: "Espèces réglées" is 15 characters but 18 bytes, so it still fits
// in 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapReportLine,
    ::testing::Values(
        WrapCase{"fits", "  Total: 120.00 DH  ", 32, {"Total: 120.00 DH"}},
        WrapCase{"empty", "   ", 32, {""}},
        WrapCase{"long_word_58mm",
                 std::string(50, 'W'),
                 32,
                 {std::string(32, 'W'), std::string(18, 'W')}},
        WrapCase{"greedy", "aaa bbb ccc ddd", 7, {"aaa bbb", "ccc ddd"}},
        WrapCase{"exact_fit", "aaa bbbb", 8, {"aaa bbbb"}},
        WrapCase{"double_spaces_skipped", "aaaa  bbbb  cc", 9, {"aaaa bbbb", "cc"}},
        WrapCase{"long_word_between",
                 "ab " + std::string(10, 'x') + " cd",
                 4,
                 {"ab", "xxxx", "xxxx", "xx", "cd"}},
        WrapCase{"accents_count_once", "Espèces réglées ici", 15, {"Espèces réglées", "ici"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::printing
