/*
 * Drives the spooler-facing printing functions against a FakeSpooler: listing printers, sending a
 * raw job, validating receipt HTML and choosing a printer. The fake is given a printer list, an
 * optional listing error or a per-job outcome, and it records each job it receives. Tests can
 * therefore check both what a function returns and what reached the spooler. Failures come back as
 * message strings, and their exact text is part of what is checked.
 */
#include "host/printing/spooler_printing.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/printing/print_receipt.hpp"
#include "tests/support/fake_spooler.hpp"

namespace velmora::host {
namespace {

using platform::SpoolerEntry;
using platform::SpoolFailure;
using platform::SpoolOutcome;
using platform::SpoolStep;
using testing::FakeSpooler;

// Collects display names in list order, for comparing a listing with ElementsAre.
std::vector<std::string> names(const std::vector<PrinterInfo>& printers) {
  std::vector<std::string> out;
  for (const auto& p : printers) out.push_back(p.display_name);
  return out;
}

TEST(EnumeratePrinters, TrimsMergesCaseVariantsAndSortsByLowerCasedName) {
  FakeSpooler spooler;
  // The two blank names are dropped, "EPSON TM" and "epson tm" merge into one entry, and "  zebra
  // " is trimmed; sorting by lower-cased name then gives Bar, EPSON TM, zebra.
  spooler.printers = {{"  zebra  ", false}, {"EPSON TM", false}, {"   ", false},
                      {"Bar", false},       {"epson tm", true},  {"", true}};
  const auto listed = enumerate_printers(spooler);
  ASSERT_TRUE(listed.ok()) << listed.error;
  EXPECT_THAT(names(*listed.value), ::testing::ElementsAre("Bar", "EPSON TM", "zebra"));
  const auto& epson = (*listed.value)[1];
  // The first of the two spellings stays, and takes the default flag of the later one.
  EXPECT_EQ(epson.device_name, "EPSON TM");
  EXPECT_EQ(epson.name, "EPSON TM");
  EXPECT_TRUE(epson.is_default);
  // The description follows the default flag: "Windows default printer" for the default, "Windows
  // printer" for the others.
  EXPECT_EQ(epson.description, "Windows default printer");
  EXPECT_FALSE((*listed.value)[0].is_default);
  EXPECT_EQ((*listed.value)[0].description, "Windows printer");
}

TEST(EnumeratePrinters, WithoutADefaultTheFirstInOrderBecomesIt) {
  FakeSpooler spooler;
  // Sorted by lower-cased name, Counter comes before kitchen, so Counter is the one promoted to
  // default.
  spooler.printers = {{"kitchen", false}, {"Counter", false}};
  const auto listed = enumerate_printers(spooler);
  ASSERT_TRUE(listed.ok());
  // The JSON form uses camelCase keys and carries status as a number.
  EXPECT_EQ(printer_info_to_json((*listed.value)[0]),
            (Json{{"deviceName", "Counter"},
                  {"name", "Counter"},
                  {"displayName", "Counter"},
                  {"isDefault", true},
                  {"status", 0},
                  {"description", "Windows default printer"}}));
  EXPECT_FALSE((*listed.value)[1].is_default);
}

TEST(EnumeratePrinters, NoPrinterIsAnEmptyListAndAFailedListingAMessage) {
  FakeSpooler spooler;
  auto empty = enumerate_printers(spooler);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.value->empty());
  // The fake's listing error is passed through behind a fixed prefix.
  spooler.list_error = "The RPC server is unavailable. (os error 1722)";
  auto failed = enumerate_printers(spooler);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error,
            "Unable to list printers: The RPC server is unavailable. (os error 1722)");
}

TEST(SendRawSpoolJob, WordsEachFailingStepTheSameWay) {
  const struct {
    SpoolOutcome outcome;
    std::optional<std::string> message;
  } cases[] = {
      {{std::nullopt, 5}, std::nullopt},
      {{SpoolFailure{SpoolStep::OpenPrinter, "no such queue"}, 0},
       "Unable to open printer \"Bar\": no such queue"},
      {{SpoolFailure{SpoolStep::StartDocument, "queue refuses jobs"}, 0},
       "Unable to start print job: queue refuses jobs"},
      {{SpoolFailure{SpoolStep::StartPage, "x"}, 0}, "Unable to start print page: x"},
      {{SpoolFailure{SpoolStep::Write, "broken pipe"}, 0},
       "Unable to send bytes to printer: broken pipe"},
      {{std::nullopt, 3}, "Printer accepted only 3 of 5 bytes."},
  };
  for (const auto& c : cases) {
    FakeSpooler spooler;
    spooler.on_job = [&](const FakeSpooler::Job&) { return c.outcome; };
    EXPECT_EQ(send_raw_spool_job(spooler, "Bar", "hello", kReceiptDocumentName), c.message);
    // A failing job still reaches the fake exactly once, and it carries the receipt document name
    // "VELMORA POS Receipt".
    ASSERT_EQ(spooler.jobs().size(), 1u);
    EXPECT_EQ(spooler.jobs()[0].document, "VELMORA POS Receipt");
  }
}

TEST(SendRawSpoolJob, NoBytesNeverReachTheSpooler) {
  FakeSpooler spooler;
  // An empty payload is refused before any job is opened, whatever document name is given.
  EXPECT_EQ(send_raw_spool_job(spooler, "Bar", "", kFallbackDocumentName),
            "Receipt payload is empty.");
  EXPECT_TRUE(spooler.jobs().empty());
}

TEST(ValidateReceiptHtml, TrimsAndBoundsTheSize) {
  EXPECT_EQ(validate_receipt_html(" \n ").error, "Receipt HTML is empty.");
  // 220000 characters is the largest size accepted. White space is trimmed before the size check,
  // so the padded text passes and comes back trimmed, while one more character fails.
  const std::string limit(220000, 'a');
  EXPECT_EQ(validate_receipt_html("  " + limit + "\n").value, limit);
  EXPECT_EQ(validate_receipt_html(limit + "a").error, "Receipt HTML is too large.");
}

TEST(SelectPrinter, ExactNameThenFragmentThenDefaultThenFirst) {
  std::vector<PrinterInfo> printers;
  for (auto [name, is_default] :
       {std::pair{"Bar EPSON", false}, std::pair{"Cuisine", true}, std::pair{"EPSON", false}}) {
    // The fields in order are device name, name, display name, default flag, status and
    // description, as the JSON form of the listing test shows.
    printers.push_back(PrinterInfo{name, name, name, is_default, 0, ""});
  }
  const struct {
    const char* requested;
    const char* chosen;
  } cases[] = {
      {"epson", "EPSON"},    // an exact match wins over an earlier fragment match
      {"bar", "Bar EPSON"},  // a fragment
      {"SON", "Bar EPSON"},  // the first printer containing it
      {"", "Cuisine"},       // nothing asked: the default
      {"Salle", "Cuisine"},  // nothing matches: the default
  };
  // Matching ignores case: "epson" equals EPSON exactly, while "bar" and "SON" are found inside
  // "Bar EPSON" as fragments.
  for (const auto& c : cases) {
    EXPECT_EQ(select_printer(printers, c.requested).device_name, c.chosen) << c.requested;
  }
  // With no default left, an unmatched name falls to the first printer in the list.
  printers[1].is_default = false;
  EXPECT_EQ(select_printer(printers, "Salle").device_name, "Bar EPSON");
}

}  // namespace
}  // namespace velmora::host
