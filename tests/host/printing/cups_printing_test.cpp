// Printing for real: a private cupsd on 127.0.0.1 with raw queues whose devices are loopback
// test printers, driven through the printing commands on the system spooler.
#include <cups/cups.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "host/printing/printing_commands.hpp"
#include "tests/support/cupsd_harness.hpp"
#include "tests/support/hex_text.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_printer.hpp"

namespace velmora::host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One scheduler for the whole process: the CUPS library keeps the server it first reads.
testing::CupsdHarness* scheduler() {
  // Static, so the scheduler outlives each fixture and starts only on the first call.
  static std::unique_ptr<testing::CupsdHarness> harness;
  // Keeps the start-up error, so a failed start is not retried by later tests; each caller still
  // records its own failure.
  static std::string failure;
  if (!harness && failure.empty()) {
    try {
      harness = std::make_unique<testing::CupsdHarness>();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  // A null result reaches SetUp, whose ASSERT_NE stops the test there.
  if (!harness) ADD_FAILURE() << "no private cupsd: " << failure;
  return harness.get();
}

struct CupsPrinting : ::testing::Test {
  testing::TempDir dir;
  AppState state{dir / "settings.json", dir / "logs" / "main-process.log", NativeSettings{}};
  CommandTable table;
  testing::CupsdHarness* cups = nullptr;
  std::vector<std::string> queues;
  std::size_t printed_before = 0;  // jobs printed by earlier tests of this process

  void SetUp() override {
    // When the harness cannot run on this machine, the test is skipped rather than failed, with
    // the harness's reason.
    if (auto why = testing::CupsdHarness::unavailable_reason(); !why.empty()) GTEST_SKIP() << why;
    cups = scheduler();
    ASSERT_NE(cups, nullptr);
    // The scheduler and its job log are shared by every test, so the count already printed is kept
    // for printed_job_names to drop.
    printed_before = cups->printed_job_names().size();
    register_printing_commands(table);  // the machine's spooler: CUPS, pointed at the harness
  }

  void TearDown() override {
    // Removing the queues keeps later listings limited to each test's own queues; the no-queue
    // test relies on this.
    for (const auto& name : queues) cups->remove_queue(name);
  }

  void add_queue(const std::string& name, const testing::TestPrinter& printer) {
    // A raw queue whose device is this test printer's loopback port; the name is kept for
    // TearDown.
    cups->add_raw_queue(name, printer.port());
    queues.push_back(name);
  }

  CommandReply call(const std::string& name, const Json& args = Json::object()) {
    return table.dispatch(state, name, args);
  }

  // The names of the jobs this test printed, once the scheduler has logged at least `count`.
  std::vector<std::string> printed_job_names(std::size_t count) {
    // Polls every 50 ms for up to 20 s; on time-out it returns what it has and lets the caller's
    // expectation fail.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto names = cups->printed_job_names();
    while (names.size() < printed_before + count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      names = cups->printed_job_names();
    }
    // Drops the names logged before this test began, and min covers a log shorter than that count;
    // with printed_before 3 and 4 names, only the last one is returned.
    names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(printed_before, names.size())));
    return names;
  }
};

std::string all_byte_values() {
  // Two bytes \x1b@, then all 256 values in order including NUL, then \x1dV and a zero byte, 261
  // bytes in all; the explicit lengths keep the embedded zeros.
  std::string bytes("\x1b@", 2);
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  bytes += std::string("\x1dV\x00", 3);
  return bytes;
}

// Standard padded base64: each full group of three bytes gives four letters, one leftover byte
// gives two letters and '==', and two leftover bytes give three letters and '='. For example, the
// bytes \x1b@ become G0A=, the value the unknown-queue test sends.
std::string base64(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += std::string{alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += std::string{alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63],
                       '='};
  }
  return out;
}

TEST_F(CupsPrinting, ListsTheQueuesWithTheSchedulersDefault) {
  testing::TestPrinter bar;
  testing::TestPrinter kitchen;
  add_queue("kitchen", kitchen);
  add_queue("Bar_Counter", bar);
  const auto without_default = call("list_printers");
  ASSERT_TRUE(without_default.ok) << without_default.error();
  ASSERT_EQ(without_default.value.size(), 2u);
  EXPECT_EQ(without_default.value[0]["name"], "Bar_Counter");  // ordered, and first is default
  EXPECT_EQ(without_default.value[0]["isDefault"], true);

  // Once the scheduler has a default, only that queue is flagged. Each entry repeats the queue
  // name in deviceName, name and displayName, and its description follows the default flag.
  cups->set_default("kitchen");
  const Json listed = call("list_printers").value;
  EXPECT_EQ(listed, (Json{{{"deviceName", "Bar_Counter"},
                           {"name", "Bar_Counter"},
                           {"displayName", "Bar_Counter"},
                           {"isDefault", false},
                           {"status", 0},
                           {"description", "Windows printer"}},
                          {{"deviceName", "kitchen"},
                           {"name", "kitchen"},
                           {"displayName", "kitchen"},
                           {"isDefault", true},
                           {"status", 0},
                           {"description", "Windows default printer"}}}));
}

TEST_F(CupsPrinting, ARawJobDeliversTheExactBytesUnderItsDocumentName) {
  testing::TestPrinter printer;
  add_queue("receipts", printer);
  const std::string bytes = all_byte_values();
  // The command takes the job base64-encoded, and the printer must receive every byte unchanged,
  // NUL and high bytes included.
  const auto reply =
      call("print_raw_escpos", {{"printerName", "receipts"}, {"rawBytesBase64", base64(bytes)}});
  ASSERT_TRUE(reply.ok) << reply.error();
  const auto jobs = printer.wait_for_jobs(1);
  ASSERT_EQ(jobs.size(), 1u) << cups->error_log();
  EXPECT_EQ(jobs[0], bytes);
  EXPECT_THAT(printed_job_names(1), ElementsAre("VELMORA POS Receipt"));
}

TEST_F(CupsPrinting, AReceiptWithoutAPrinterNameGoesToTheDefaultQueue) {
  testing::TestPrinter bar;
  testing::TestPrinter kitchen;
  add_queue("bar", bar);
  add_queue("kitchen", kitchen);
  cups->set_default("kitchen");
  const std::string bytes("\x1b@Commande 12\n\x1dV\x00", 18);
  // With no deviceName in the payload, the receipt goes to the scheduler's default queue by the
  // raw method, and the reply counts both queues.
  const auto reply = call("print_receipt", {{"payload",
                                             {{"html", "<p>Commande 12</p>"},
                                              {"rawEscPosHex", testing::hexText(bytes, true)},
                                              {"requestId", "default-1"}}}});
  ASSERT_TRUE(reply.ok) << reply.error();
  EXPECT_EQ(reply.value["success"], true) << reply.value;
  EXPECT_EQ(reply.value["method"], "raw");
  EXPECT_EQ(reply.value["deviceName"], "kitchen");
  EXPECT_EQ(reply.value["printersDetected"], 2);
  EXPECT_THAT(kitchen.wait_for_jobs(1), ElementsAre(bytes)) << cups->error_log();
  EXPECT_TRUE(bar.jobs().empty());
}

TEST_F(CupsPrinting, AFragmentOfANameChoosesTheQueueAndUndecodableBytesPrintAsText) {
  testing::TestPrinter bar;
  testing::TestPrinter kitchen;
  add_queue("bar", bar);
  add_queue("Kitchen_Printer", kitchen);
  cups->set_default("bar");
  // '1b4' is three hex digits, so the raw attempt fails and the HTML is printed as text. 'kitchen'
  // picks Kitchen_Printer regardless of letter case, even though bar is the default.
  const auto reply = call("print_receipt", {{"payload",
                                             {{"html", "<h2>Cuisine</h2><p>2 x Msemen</p>"},
                                              {"rawEscPosHex", "1b4"},
                                              {"deviceName", "kitchen"},
                                              {"requestId", "fragment-1"}}}});
  ASSERT_TRUE(reply.ok) << reply.error();
  EXPECT_EQ(reply.value["method"], "fallback-html") << reply.value;
  EXPECT_EQ(reply.value["deviceName"], "Kitchen_Printer");
  EXPECT_THAT(reply.value["warning"].get<std::string>(), StartsWith("RAW failed, fallback used: "));
  EXPECT_EQ(reply.value["rawPayloadBytes"], nullptr);
  // The fallback job is the block texts on their own lines followed by two closing line feeds.
  EXPECT_THAT(kitchen.wait_for_jobs(1), ElementsAre("Cuisine\n2 x Msemen\n\n"));
  EXPECT_THAT(printed_job_names(1), ElementsAre("VELMORA POS HTML Fallback"));
  EXPECT_TRUE(bar.jobs().empty());
}

TEST_F(CupsPrinting, NoQueueAtAllMeansNoPrinters) {
  // With no queues, the listing is an empty array; print_receipt still returns ok and reports the
  // failure inside its reply as a driver error.
  EXPECT_EQ(call("list_printers").value, Json::array());
  const auto reply =
      call("print_receipt", {{"payload", {{"html", "<p>x</p>"}, {"requestId", "none-1"}}}});
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value["error"], "No printers detected in Windows.");
  EXPECT_EQ(reply.value["errorKind"], "driver");
  EXPECT_EQ(reply.value["method"], "failed");
}

TEST_F(CupsPrinting, AStoppedQueueKeepsTheWholeJobUntilItStartsAgain) {
  testing::TestPrinter printer;
  add_queue("paused", printer);
  // The scheduler accepts the job but holds it, and nothing reaches the printer until start_queue.
  cups->stop_queue("paused");
  const auto reply = call("print_html", {{"printerName", "paused"}, {"html", "<p>Plus tard</p>"}});
  ASSERT_TRUE(reply.ok) << reply.error();
  EXPECT_TRUE(printer.jobs().empty());
  cups->start_queue("paused");
  EXPECT_THAT(printer.wait_for_jobs(1), ElementsAre("Plus tard\n\n")) << cups->error_log();
}

TEST_F(CupsPrinting, AQueueThatRefusesJobsFailsBothAttempts) {
  testing::TestPrinter printer;
  add_queue("closed", printer);
  // The queue exists but refuses new jobs, so both the raw attempt and the HTML fallback fail to
  // start. The reply joins the two messages and classes them as a spooler error.
  cups->reject_jobs("closed");
  const auto reply = call(
      "print_receipt",
      {{"payload", {{"html", "<p>x</p>"}, {"rawEscPosHex", "1b40"}, {"requestId", "refused-1"}}}});
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value["success"], false);
  EXPECT_EQ(reply.value["method"], "failed");
  EXPECT_EQ(reply.value["errorKind"], "spooler");
  const std::string error = reply.value["error"];
  EXPECT_THAT(error, StartsWith("RAW failed: Unable to start print job: "));
  EXPECT_THAT(error, HasSubstr(". Fallback failed: Unable to start print job: "));
  EXPECT_TRUE(printer.jobs().empty());
}

TEST_F(CupsPrinting, AnUnknownQueueCannotBeOpened) {
  const auto reply =
      call("print_raw_escpos", {{"printerName", "nowhere"}, {"rawBytesBase64", "G0A="}});
  // Opening fails before any job exists, and the error quotes the queue name.
  EXPECT_THAT(reply.error(), StartsWith("Unable to open printer \"nowhere\": "));
}

TEST_F(CupsPrinting, AnUnreachableSchedulerFailsTheListing) {
  const std::string closed = "127.0.0.1:" + std::to_string(testing::closed_loopback_port());
  cupsSetServer(closed.c_str());  // this thread only; the harness's value comes back below
  const auto reply = call("list_printers");
  cupsSetServer(nullptr);
  // The code is the one the CUPS library reports for the failed connection.
  EXPECT_THAT(reply.error(),
              ::testing::MatchesRegex("Unable to list printers: .+ \\(os error [0-9]+\\)"));
  // Once the harness's server is back, listing works again, so the failure came from the
  // connection alone.
  EXPECT_TRUE(call("list_printers").ok);
}

}  // namespace
}  // namespace velmora::host
