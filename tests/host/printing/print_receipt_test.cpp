/*
 * Runs print_receipt against a fake spooler, fake clocks and, for Ethernet, a loopback test
 * printer, then checks three things: the JSON result record, the log lines and the jobs that were
 * actually sent. Each test fills the fixture's AppState and PrintServices, decodes a terminal
 * payload with decode_print_receipt_payload and passes the decoded value to print_receipt. The
 * spooler hooks are the only thing that advances the monotonic clock, so every duration in a
 * result is an exact sum of the per-listing and per-job costs. The state persists across calls
 * within one test: the log, the recent request ids and the spooler's job list. Tests that print
 * several times reset or count past that state, and duplicate suppression depends on this.
 */
#include "host/printing/print_receipt.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/fake_spooler.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_printer.hpp"

namespace velmora::host {
namespace {

using platform::SpoolerEntry;
using platform::SpoolFailure;
using platform::SpoolOutcome;
using platform::SpoolStep;
using ::testing::ElementsAre;
using testing::FakeSpooler;

// Only offsets from this value matter: the duplicate tests advance wall_ms by 59999 and then by 1
// to probe the edges of the window.
constexpr std::uint64_t kStartWallMs = 1736900000000;
constexpr int kListMs = 7;      // each printer listing takes this long on the fake clock
constexpr int kRawJobMs = 20;   // a receipt job
constexpr int kTextJobMs = 30;  // a plain-text job

// A receipt job against a fake spooler, on clocks that move only when the spooler works, so
// every duration in a result is known exactly.
struct ReceiptTest : ::testing::Test {
  // Each test gets its own directory, so settings.json and the log never carry over between tests.
  testing::TempDir dir;
  // Default NativeSettings have no Ethernet printer, so jobs go to the spooler until
  // enable_ethernet writes a config.
  AppState state{dir / "settings.json", dir / "logs" / "main-process.log", NativeSettings{}};
  FakeSpooler spooler;
  // Read by on_job on every job, so a case can make one document fail while the other one prints.
  std::set<std::string> refusing_documents;  // jobs with these names fail to start
  // Atomic because JobsRunOneAtATime calls print from four threads, and each call reads the wall
  // clock through services.wall_clock_ms.
  std::atomic<std::uint64_t> wall_ms{kStartWallMs};
  // Starts at 0 and moves only in the spooler hooks; the case loop sets it back to 0, so each
  // case's durations are measured from zero.
  std::atomic<std::int64_t> monotonic_ms{0};
  PrintServices services;

  void SetUp() override {
    services.spooler = &spooler;
    // The default resolver validates the configured address as it is; route_ethernet_to swaps in a
    // resolver that still validates but connects to loopback.
    services.resolve_target = &resolve_ethernet_target;
    services.wall_clock_ms = [this] { return wall_ms.load(); };
    // Converts the millisecond counter into a steady_clock time point, so a difference of two
    // readings equals the hook increments between them.
    services.monotonic = [this] {
      return std::chrono::steady_clock::time_point(std::chrono::milliseconds(monotonic_ms.load()));
    };
    services.process_id = 4242;
    // Short Ethernet timeouts keep the tests against closed or silent ports quick.
    services.ethernet_timeouts = {std::chrono::milliseconds(300), std::chrono::milliseconds(300),
                                  std::chrono::milliseconds(300)};
    // With one listing per print, durationMsEnumeratePrinters is 7 in every case that lists
    // printers.
    spooler.on_list = [this] { monotonic_ms += kListMs; };
    spooler.on_job = [this](const FakeSpooler::Job& job) {
      // The cost is chosen by document name: a receipt job adds 20 ms and any other document adds
      // 30. For example, a refused raw job followed by the text job gives 7 + 20 + 30 = 57 ms in
      // total.
      monotonic_ms += job.document == kReceiptDocumentName ? kRawJobMs : kTextJobMs;
      SpoolOutcome outcome;
      // The refusal is reported at the StartDocument step; print_receipt turns it into "Unable to
      // start print job: the queue is stopped", which is kStopped.
      if (refusing_documents.count(job.document)) {
        outcome.failure = SpoolFailure{SpoolStep::StartDocument, "the queue is stopped"};
      } else {
        // Reporting every byte as written makes the job count as complete.
        outcome.written = job.bytes.size();
      }
      return outcome;
    };
  }

  // Both decoding and printing are expected to succeed here. A failure is recorded by the EXPECT
  // macros and yields an empty Json, so the comparison that follows also fails instead of
  // dereferencing an empty result.
  Json print(const Json& payload) {
    std::string why;
    auto decoded = decode_print_receipt_payload(payload, why);
    EXPECT_TRUE(decoded) << why;
    auto result = print_receipt(state, *decoded, services);
    EXPECT_TRUE(result.ok()) << result.error;
    return result.ok() ? print_receipt_result_to_json(*result.value) : Json();
  }

  // The log's messages, without their "[seconds] " stamps.
  std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    std::istringstream in(testing::readFile(state.log_path));
    // Each log line must begin with a bracketed run of digits and a space; this stamp is checked
    // on every line and then stripped.
    const std::regex stamp(R"(^\[\d+\] )");
    for (std::string line; std::getline(in, line);) {
      EXPECT_TRUE(std::regex_search(line, stamp)) << line;
      lines.push_back(std::regex_replace(line, stamp, ""));
    }
    return lines;
  }

  // Writes through the settings lock. A null port falls back to the default, which shows up as
  // ":9100" in the device name of the undecodable-bytes test.
  void enable_ethernet(const char* ip, std::optional<std::uint16_t> port = std::nullopt) {
    state.settings.lock()->ethernet_printer = EthernetPrinterConfig{true, ip, port};
  }

  // Ethernet jobs go to this loopback port instead of the configured LAN address.
  void route_ethernet_to(std::uint16_t port) {
    // Copies the port by value, so the resolver stays valid after this call returns.
    services.resolve_target = [port](const EthernetPrinterConfig& config) {
      auto target = resolve_ethernet_target(config);
      // An address that validation refuses still comes back as an error, so the refusal paths are
      // exercised unchanged.
      if (target.ok()) target.value = EthernetTarget{{127, 0, 0, 1}, port};
      return target;
    };
  }
};

// Every key with its value when nothing applies; a case names only what differs.
Json expected(const Json& differences) {
  // The record always has these 22 keys; rawTimeoutMs is 2000 even when no raw job runs, and
  // durationMsQueueWait stays 0 on these clocks.
  Json out{{"success", false},
           {"deviceName", ""},
           {"silent", true},
           {"usedSystemDefaultPageSize", true},
           {"printersDetected", 0},
           {"method", nullptr},
           {"fallbackUsed", nullptr},
           {"warning", nullptr},
           {"durationMsTotal", 0},
           {"durationMsRaw", nullptr},
           {"durationMsFallback", nullptr},
           {"durationMsEnumeratePrinters", nullptr},
           {"durationMsQueueWait", 0},
           {"rawPayloadBytes", nullptr},
           {"rawTimeoutMs", 2000},
           {"rawErrorCode", nullptr},
           {"requestId", "r1"},
           {"queued", nullptr},
           {"uncertain", nullptr},
           {"errorKind", nullptr},
           {"duplicateSuppressed", nullptr},
           {"error", nullptr}};
  for (const auto& [key, value] : differences.items()) {
    // A misspelled key in a case fails here, instead of silently adding a 23rd key that would make
    // the comparison fail for an unclear reason.
    EXPECT_TRUE(out.contains(key)) << key;
    out[key] = value;
  }
  return out;
}

struct SpoolerCase {
  const char* name;
  Json payload;
  std::vector<SpoolerEntry> printers;
  // When set, the printer listing fails with this message, whatever printers holds.
  std::optional<std::string> list_error;
  std::set<std::string> refusing;
  Json result;  // differences from expected({})
  std::vector<std::string> log;
  // Pairs of document name and bytes, in the order the spooler received them.
  std::vector<std::pair<std::string, std::string>> jobs;  // document, bytes
};

// Cases that name no device print on Bar; a deviceName of "kit" selects Kitchen.
const std::vector<SpoolerEntry> kBarAndKitchen = {{"Bar", true}, {"Kitchen", false}};
const std::string kStart = "print-receipt start requestId=r1 orderId=order-1 copyType=client ";
const std::string kOddHex = "RAW ESC/POS hex payload has invalid length.";
const std::string kStopped = "Unable to start print job: the queue is stopped";

// Later keys in extra overwrite the defaults, so a case can replace html or add rawEscPosHex.
Json receipt(const Json& extra = Json::object()) {
  Json payload{{"html", "<p>Merci</p>"}, {"requestId", "r1"}, {"orderId", "order-1"}};
  for (const auto& [key, value] : extra.items()) payload[key] = value;
  return payload;
}

TEST_F(ReceiptTest, EverySpoolerOutcomeAnswersWithAllItsKeys) {
  // Durations follow from the hooks. Undecodable hex fails before any raw job, so durationMsRaw is
  // 0 and the total is 7 + 30 = 37. Blank HTML fails after the listing but before any job, so the
  // total is 7. A failing listing still costs 7 because on_list runs before the error.
  const SpoolerCase cases[] = {
      {"raw job",
       receipt({{"rawEscPosHex", " 1B40 "}}),
       kBarAndKitchen,
       {},
       {},
       {{"success", true},
        {"deviceName", "Bar"},
        {"printersDetected", 2},
        {"method", "raw"},
        {"fallbackUsed", false},
        {"queued", true},
        {"rawPayloadBytes", 2},
        {"durationMsRaw", 20},
        {"durationMsEnumeratePrinters", 7},
        {"durationMsTotal", 27}},
       {kStart + "printer=Bar", "print-receipt success requestId=r1 method=raw"},
       {{kReceiptDocumentName, "\x1b@"}}},
      {"undecodable raw bytes: the text prints",
       receipt({{"rawEscPosHex", "1b4"}}),
       kBarAndKitchen,
       {},
       {},
       {{"success", true},
        {"deviceName", "Bar"},
        {"printersDetected", 2},
        {"method", "fallback-html"},
        {"fallbackUsed", true},
        {"queued", true},
        {"warning", "RAW failed, fallback used: " + kOddHex},
        {"durationMsRaw", 0},
        {"durationMsFallback", 30},
        {"durationMsEnumeratePrinters", 7},
        {"durationMsTotal", 37}},
       {kStart + "printer=Bar", "print-receipt success requestId=r1 method=fallback-html"},
       {{kFallbackDocumentName, "Merci\n\n"}}},
      {"refused raw job: the text prints",
       receipt({{"rawEscPosHex", "1b40"}}),
       kBarAndKitchen,
       {},
       {kReceiptDocumentName},
       {{"success", true},
        {"deviceName", "Bar"},
        {"printersDetected", 2},
        {"method", "fallback-html"},
        {"fallbackUsed", true},
        {"queued", true},
        {"warning", "RAW failed, fallback used: " + kStopped},
        {"rawPayloadBytes", 2},
        {"durationMsRaw", 20},
        {"durationMsFallback", 30},
        {"durationMsEnumeratePrinters", 7},
        {"durationMsTotal", 57}},
       {kStart + "printer=Bar", "print-receipt success requestId=r1 method=fallback-html"},
       {{kReceiptDocumentName, "\x1b@"}, {kFallbackDocumentName, "Merci\n\n"}}},
      {"no raw bytes: the text prints",
       receipt({{"rawEscPosHex", "  "},
                {"deviceName", "kit"},
                {"silentMode", false},
                {"copyType", "kitchen"}}),
       kBarAndKitchen,
       {},
       {},
       {{"success", true},
        {"deviceName", "Kitchen"},
        {"silent", false},
        {"usedSystemDefaultPageSize", false},
        {"printersDetected", 2},
        {"method", "html"},
        {"fallbackUsed", false},
        {"queued", true},
        {"durationMsFallback", 30},
        {"durationMsEnumeratePrinters", 7},
        {"durationMsTotal", 37}},
       {"print-receipt start requestId=r1 orderId=order-1 copyType=kitchen printer=Kitchen",
        "print-receipt success requestId=r1 method=html"},
       {{kFallbackDocumentName, "Merci\n\n"}}},
      {"both jobs refused",
       receipt({{"rawEscPosHex", "1b40"}}),
       kBarAndKitchen,
       {},
       {kReceiptDocumentName, kFallbackDocumentName},
       {{"deviceName", "Bar"},
        {"printersDetected", 2},
        {"method", "failed"},
        {"fallbackUsed", true},
        {"errorKind", "spooler"},
        {"error", "RAW failed: " + kStopped + ". Fallback failed: " + kStopped},
        {"rawPayloadBytes", 2},
        {"durationMsRaw", 20},
        {"durationMsFallback", 30},
        {"durationMsEnumeratePrinters", 7},
        {"durationMsTotal", 57}},
       {kStart + "printer=Bar", "print-receipt failed requestId=r1 error=RAW failed: " + kStopped +
                                    ". Fallback failed: " + kStopped},
       {{kReceiptDocumentName, "\x1b@"}, {kFallbackDocumentName, "Merci\n\n"}}},
      {"text job refused without a raw attempt",
       receipt(),
       kBarAndKitchen,
       {},
       {kFallbackDocumentName},
       {{"deviceName", "Bar"},
        {"printersDetected", 2},
        {"method", "failed"},
        {"fallbackUsed", false},
        {"errorKind", "spooler"},
        {"error", kStopped},
        {"durationMsFallback", 30},
        {"durationMsEnumeratePrinters", 7},
        {"durationMsTotal", 37}},
       {kStart + "printer=Bar", "print-receipt failed requestId=r1 error=" + kStopped},
       {{kFallbackDocumentName, "Merci\n\n"}}},
      {"nothing printable after a refused raw job",
       receipt({{"html", "<img src=\"logo.png\">"}, {"rawEscPosHex", "1b40"}}),
       kBarAndKitchen,
       {},
       {kReceiptDocumentName},
       {{"deviceName", "Bar"},
        {"printersDetected", 2},
        {"method", "failed"},
        {"fallbackUsed", true},
        {"warning", "RAW failed: " + kStopped},
        {"errorKind", "unknown"},
        {"error", "HTML fallback has no printable text."},
        {"rawPayloadBytes", 2},
        {"durationMsRaw", 20},
        {"durationMsFallback", 0},
        {"durationMsEnumeratePrinters", 7},
        {"durationMsTotal", 27}},
       {kStart + "printer=Bar",
        "print-receipt failed fallback-build error=HTML fallback has no printable text."},
       {{kReceiptDocumentName, "\x1b@"}}},
      {"blank HTML",
       receipt({{"html", " \n "}, {"rawEscPosHex", "1b40"}}),
       kBarAndKitchen,
       {},
       {},
       {{"deviceName", "Bar"},
        {"printersDetected", 2},
        {"method", "failed"},
        {"errorKind", "unknown"},
        {"error", "Receipt HTML is empty."},
        {"durationMsEnumeratePrinters", 7},
        {"durationMsTotal", 7}},
       {kStart + "printer=Bar", "print-receipt failed invalid-html error=Receipt HTML is empty."},
       {}},
      {"no printer",
       receipt({{"deviceName", " Bar "}}),
       {},
       {},
       {},
       {{"deviceName", "Bar"},
        {"usedSystemDefaultPageSize", false},
        {"method", "failed"},
        {"errorKind", "driver"},
        {"error", "No printers detected in Windows."},
        {"durationMsEnumeratePrinters", 7},
        {"durationMsTotal", 7}},
       {"print-receipt failed no-printers"},
       {}},
      {"listing fails",
       receipt(),
       kBarAndKitchen,
       std::string("Connection refused (os error 111)"),
       {},
       {{"method", "failed"},
        {"errorKind", "ethernet"},
        {"error", "Unable to list printers: Connection refused (os error 111)"},
        {"durationMsTotal", 7}},
       {"print-receipt printer-list-failed error=Unable to list printers: Connection refused (os "
        "error 111)"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    spooler.printers = c.printers;
    spooler.list_error = c.list_error;
    refusing_documents = c.refusing;
    // Every case reuses requestId r1, so without this each case after the first would be
    // suppressed as a duplicate.
    state.recent_print_requests.lock()->clear();
    // Removing the log makes log_lines see only this case's lines.
    std::filesystem::remove(state.log_path);
    // The fake spooler keeps jobs from earlier cases, so only jobs past this index belong to the
    // current case.
    const std::size_t jobs_before = spooler.jobs().size();
    monotonic_ms = 0;

    EXPECT_EQ(print(c.payload), expected(c.result));
    EXPECT_EQ(log_lines(), c.log);
    const auto jobs = spooler.jobs();
    std::vector<std::pair<std::string, std::string>> sent;
    for (std::size_t i = jobs_before; i < jobs.size(); ++i) {
      // Every job must go to the printer reported as deviceName; cases that send no jobs skip this
      // loop, so their missing deviceName never matters.
      EXPECT_EQ(jobs[i].printer, c.result.value("deviceName", ""));
      sent.emplace_back(jobs[i].document, jobs[i].bytes);
    }
    EXPECT_EQ(sent, c.jobs);
  }
}

TEST_F(ReceiptTest, ARequestIdIsSkippedForExactlySixtySecondsFromItsFirstArrival) {
  spooler.printers = kBarAndKitchen;
  const Json first = print(receipt());
  EXPECT_EQ(first["method"], "html");
  // A suppressed repeat answers success with method "raw" and an empty deviceName, and it neither
  // lists printers nor sends a job.
  const Json duplicate = expected({{"success", true},
                                   {"method", "raw"},
                                   {"warning", "Duplicate print request skipped."},
                                   {"queued", true},
                                   {"duplicateSuppressed", true}});
  // 59999 ms after the first arrival is still inside the window.
  wall_ms += 59999;
  EXPECT_EQ(print(receipt()), duplicate);
  EXPECT_EQ(spooler.jobs().size(), 1u);
  EXPECT_EQ(spooler.listings(), 1);  // the duplicate never reaches the spooler
  // The window counts from the first arrival, not from the skipped repeat.
  wall_ms += 1;
  EXPECT_EQ(print(receipt())["method"], "html");
  EXPECT_EQ(spooler.jobs().size(), 2u);
  // The first print wrote the start and success lines at indexes 0 and 1, so the duplicate's line
  // is at index 2.
  EXPECT_EQ(log_lines()[2], "print-receipt duplicate-suppressed");
}

// A request id is remembered even when its print fails, so a retry with the same id inside the
// window is skipped even after a printer appears.
TEST_F(ReceiptTest, AFailedFirstAttemptStillBlocksItsRetry) {
  const Json failed = print(receipt());  // no printer
  EXPECT_EQ(failed["error"], "No printers detected in Windows.");
  spooler.printers = kBarAndKitchen;
  EXPECT_EQ(print(receipt())["duplicateSuppressed"], true);
  EXPECT_TRUE(spooler.jobs().empty());
}

// The generated id is the trimmed orderId with its space turned into a hyphen, followed by 16 hex
// digits. The second call, one millisecond later, gets a different id, so it prints instead of
// being suppressed. A requestId that is only whitespace counts as absent, and with no orderId the
// prefix is "print-".
TEST_F(ReceiptTest, WithoutARequestIdOneIsGeneratedFromTheOrder) {
  spooler.printers = kBarAndKitchen;
  Json payload = receipt();
  payload.erase("requestId");
  payload["orderId"] = " order 17 ";
  const Json a = print(payload);
  wall_ms += 1;
  const Json b = print(payload);
  const std::regex form("order-17-[0-9a-f]{16}");
  EXPECT_TRUE(std::regex_match(a["requestId"].get<std::string>(), form)) << a["requestId"];
  EXPECT_NE(a["requestId"], b["requestId"]);
  EXPECT_EQ(b["method"], "html");  // not taken for a duplicate
  payload.erase("orderId");
  payload["requestId"] = "   ";
  EXPECT_TRUE(std::regex_match(print(payload)["requestId"].get<std::string>(),
                               std::regex("print-[0-9a-f]{16}")));
}

TEST_F(ReceiptTest, ABrokenQueueLockFailsTheCommandAndPrintsNothing) {
  // The guard is held while the exception is thrown, which leaves print_lock broken for the rest
  // of this test.
  try {
    auto held = state.print_lock.lock();
    throw std::runtime_error("a job broke");
  } catch (const std::runtime_error&) {
  }
  spooler.printers = kBarAndKitchen;
  std::string why;
  // print_receipt is called directly because print() expects success.
  const auto payload = decode_print_receipt_payload(receipt(), why);
  const auto result = print_receipt(state, *payload, services);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error, "Print queue lock failed.");
  EXPECT_TRUE(spooler.jobs().empty());
  // The lock is taken before anything is logged or listed, so a broken lock leaves no trace.
  EXPECT_TRUE(log_lines().empty());
}

// A broken recent-requests lock does not stop printing; the same id prints twice and
// duplicateSuppressed stays null.
TEST_F(ReceiptTest, ABrokenDuplicateMapOnlyTurnsDuplicateSuppressionOff) {
  try {
    auto held = state.recent_print_requests.lock();
    throw std::runtime_error("a job broke");
  } catch (const std::runtime_error&) {
  }
  spooler.printers = kBarAndKitchen;
  EXPECT_EQ(print(receipt())["success"], true);
  EXPECT_EQ(print(receipt())["duplicateSuppressed"], nullptr);
  EXPECT_EQ(spooler.jobs().size(), 2u);
}

TEST_F(ReceiptTest, JobsRunOneAtATime) {
  spooler.printers = kBarAndKitchen;
  std::atomic<int> in_flight{0};
  std::atomic<int> most{0};
  // Counts how many calls are inside the spooler at once; the yields widen the window in which an
  // overlapping call would show up.
  spooler.on_job = [&](const FakeSpooler::Job& job) {
    const int now = ++in_flight;
    most = std::max(most.load(), now);
    for (int i = 0; i < 100; ++i) std::this_thread::yield();
    --in_flight;
    return SpoolOutcome{std::nullopt, job.bytes.size()};
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 10; ++i) {
        // Each thread uses its own ids, so none of the 40 requests is suppressed and each one
        // reaches the spooler.
        print(receipt({{"requestId", "r-" + std::to_string(t) + "-" + std::to_string(i)}}));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(spooler.jobs().size(), 40u);
  // The maximum concurrency stays at 1 only if print_receipt keeps every job under the print lock.
  EXPECT_EQ(most.load(), 1);
}

// Raw bytes with an enabled, valid config go straight to the printer. The durations stay 0 because
// no spooler hook runs, and deviceName names the resolved loopback address, not the configured
// one.
TEST_F(ReceiptTest, EthernetJobsGoToThePrinterAndNeverToTheSpooler) {
  testing::TestPrinter printer;
  route_ethernet_to(printer.port());
  enable_ethernet("192.168.1.50");
  spooler.printers = kBarAndKitchen;
  const std::string where = "127.0.0.1:" + std::to_string(printer.port());
  // The hex decodes to the five bytes that the printer then receives, so rawPayloadBytes is 5; the
  // empty html is not an error on this route.
  EXPECT_EQ(print(receipt({{"html", ""}, {"rawEscPosHex", "1b4048690a"}})),
            expected({{"success", true},
                      {"deviceName", "ethernet:" + where},
                      {"method", "ethernet-raw"},
                      {"fallbackUsed", false},
                      {"queued", true},
                      {"rawPayloadBytes", 5},
                      {"durationMsRaw", 0}}));
  EXPECT_THAT(printer.wait_for_jobs(1), ElementsAre("\x1b@Hi\n"));
  EXPECT_EQ(spooler.listings(), 0);  // and the HTML (empty here) was never looked at
  EXPECT_THAT(log_lines(), ElementsAre("print-receipt success requestId=r1 method=ethernet-raw "
                                       "ip=127.0.0.1 port=" +
                                       std::to_string(printer.port()) + " bytes=5"));
}

// When the connection fails there is no spooler fallback: no listing, no job, and the error
// carries the operating system's message.
TEST_F(ReceiptTest, AnEthernetFailureIsFinal) {
  const std::uint16_t closed = testing::closed_loopback_port();
  route_ethernet_to(closed);
  enable_ethernet("10.0.0.9", 9101);
  spooler.printers = kBarAndKitchen;
  const std::string error = "Ethernet connection to 127.0.0.1:" + std::to_string(closed) +
                            " failed: Connection refused (os error 111)";
  EXPECT_EQ(print(receipt({{"rawEscPosHex", "1b40"}})),
            expected({{"deviceName", "ethernet:127.0.0.1:" + std::to_string(closed)},
                      {"method", "ethernet-raw"},
                      {"errorKind", "ethernet"},
                      {"error", error},
                      {"rawPayloadBytes", 2},
                      {"durationMsRaw", 0}}));
  EXPECT_EQ(spooler.listings(), 0);
  EXPECT_TRUE(spooler.jobs().empty());
  EXPECT_THAT(log_lines(),
              ElementsAre("print-receipt failed requestId=r1 method=ethernet-raw error=" + error));
}

// Decoding fails before any connection, so deviceName is built from the configured address as
// written, spaces included, plus the default port 9100, and errorKind is "unknown".
TEST_F(ReceiptTest, UndecodableBytesForTheEthernetPrinterFailWithTheConfiguredAddress) {
  route_ethernet_to(testing::closed_loopback_port());
  enable_ethernet(" 192.168.1.50 ");
  EXPECT_EQ(print(receipt({{"rawEscPosHex", "1b4g"}})),
            expected({{"deviceName", "ethernet: 192.168.1.50 :9100"},
                      {"method", "ethernet-raw"},
                      {"errorKind", "unknown"},
                      {"error", "RAW ESC/POS payload has invalid hex characters."},
                      {"durationMsRaw", 0}}));
  EXPECT_THAT(log_lines(), ElementsAre("print-receipt failed ethernet-raw decode "
                                       "error=RAW ESC/POS payload has invalid hex characters."));
}

// An address outside the private ranges is refused by resolve_ethernet_target; the refusal is
// logged first and the raw job then goes to the spooler as usual.
TEST_F(ReceiptTest, ARefusedEthernetConfigurationSendsTheJobToTheSpooler) {
  enable_ethernet("8.8.8.8");  // the real address rules: nothing is ever sent there
  spooler.printers = kBarAndKitchen;
  const Json result = print(receipt({{"rawEscPosHex", "1b40"}}));
  EXPECT_EQ(result["method"], "raw");
  EXPECT_EQ(result["deviceName"], "Bar");
  EXPECT_EQ(result["durationMsRaw"], kRawJobMs);
  EXPECT_EQ(log_lines().front(),
            "print-receipt ethernet-config-invalid, falling back to spooler: Ethernet printer IP "
            "8.8.8.8 is not in a private LAN range (10.x, 172.16-31.x, 192.168.x). Only local "
            "network printers are supported.");
}

TEST_F(ReceiptTest, TheEthernetRouteNeedsRawBytesAnEnabledConfigAndAReadableSettingsLock) {
  testing::TestPrinter printer;
  route_ethernet_to(printer.port());
  spooler.printers = kBarAndKitchen;

  enable_ethernet("192.168.1.50");
  // With no raw bytes the HTML goes to the spooler even though Ethernet is enabled.
  EXPECT_EQ(print(receipt({{"requestId", "no-bytes"}}))["method"], "html");

  state.settings.lock()->ethernet_printer->enabled = false;
  EXPECT_EQ(print(receipt({{"requestId", "disabled"}, {"rawEscPosHex", "1b40"}}))["method"], "raw");

  enable_ethernet("192.168.1.50");
  // Breaking the settings lock makes the Ethernet config unreadable, so the receipt takes the
  // spooler route; the test printer receives nothing in any of the three cases.
  try {
    auto held = state.settings.lock();
    throw std::runtime_error("a settings write broke");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(print(receipt({{"requestId", "poisoned"}, {"rawEscPosHex", "1b40"}}))["method"], "raw");
  EXPECT_TRUE(printer.jobs().empty());
}

// A null deviceName decodes to nullopt, unknown keys such as "extra" are ignored, and each wrong
// type is reported with the message the terminal sees.
TEST(PrintReceiptPayload, DecodesTheTerminalsKeysAndRejectsWrongTypes) {
  std::string why;
  const auto full = decode_print_receipt_payload(Json{{"html", "<p>x</p>"},
                                                      {"deviceName", nullptr},
                                                      {"silentMode", false},
                                                      {"rawEscPosHex", "00"},
                                                      {"orderId", "o"},
                                                      {"copyType", "kitchen"},
                                                      {"extra", 1}},
                                                 why);
  ASSERT_TRUE(full) << why;
  EXPECT_EQ(full->device_name, std::nullopt);
  EXPECT_EQ(full->silent_mode, false);
  EXPECT_EQ(full->copy_type, "kitchen");
  for (const auto& [payload, reason] :
       {std::pair{Json{{"deviceName", "x"}}, "missing field `html`"},
        std::pair{Json{{"html", 3}}, "`html` must be a string"},
        std::pair{Json{{"html", ""}, {"silentMode", "yes"}},
                  "`silentMode` must be a boolean or null"},
        std::pair{Json{{"html", ""}, {"rawEscPosHex", 12}},
                  "`rawEscPosHex` must be a string or null"}}) {
    EXPECT_FALSE(decode_print_receipt_payload(payload, why)) << payload;
    EXPECT_EQ(why, reason);
  }
}

}  // namespace
}  // namespace velmora::host
