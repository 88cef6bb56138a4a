/*
 * Tests the Ethernet printing path in the order it runs. validate_ethernet_ip checks a typed
 * address. resolve_ethernet_target turns a stored EthernetPrinterConfig into an address and port.
 * send_ethernet_payload writes a payload over TCP under three time-outs. The sending tests use
 * loopback test printers that record each closed connection's bytes as one job, a listener that
 * leaves connections unanswered, and a printer that stops reading, so each message can be compared
 * in full.
 */
#include "host/printing/ethernet_printer.hpp"

#include <gtest/gtest.h>

#include "tests/support/test_printer.hpp"

namespace velmora::host {
namespace {

using namespace std::chrono_literals;

// validate_ethernet_ip refuses loopback, so the send tests build EthernetTarget directly and skip
// validation.
constexpr platform::Ipv4Address kLoopback{127, 0, 0, 1};

// Appended in the loop below to every "Ethernet printer IP <address>" message except the empty
// one.
const char* const kNotPrivateTail =
    " is not in a private LAN range (10.x, 172.16-31.x, 192.168.x). Only local network printers "
    "are supported.";

TEST(ValidateEthernetIp, OnlyDottedPrivateLanAddresses) {
  const struct {
    const char* input;
    const char* error;  // null: accepted
  } cases[] = {
      {"192.168.1.100", nullptr},
      {"10.0.0.1", nullptr},
      {"172.16.0.1", nullptr},
      {"172.31.255.255", nullptr},
      {"  192.168.1.50 ", nullptr},
      {"", "Ethernet printer IP is empty."},
      {" \t", "Ethernet printer IP is empty."},
      {"8.8.8.8", "Ethernet printer IP 8.8.8.8"},
      {"172.32.0.1", "Ethernet printer IP 172.32.0.1"},
      {"172.15.0.1", "Ethernet printer IP 172.15.0.1"},
      {"127.0.0.1", "Ethernet printer IP 127.0.0.1"},
      {"192.169.0.1", "Ethernet printer IP 192.169.0.1"},
      {"192.168.1", "Invalid IPv4 address: \"192.168.1\". Use format like 192.168.1.100."},
      {"192.168.1.256", "Invalid IPv4 address: \"192.168.1.256\". Use format like 192.168.1.100."},
      {" 192.168. 1.2 ", "Invalid IPv4 address: \"192.168. 1.2\". Use format like 192.168.1.100."},
      {"192.168.01.2", "Invalid IPv4 address: \"192.168.01.2\". Use format like 192.168.1.100."},
      {"192.168.1.2.3", "Invalid IPv4 address: \"192.168.1.2.3\". Use format like 192.168.1.100."},
      {"printer.local", "Invalid IPv4 address: \"printer.local\". Use format like 192.168.1.100."},
      {"+10.0.0.1", "Invalid IPv4 address: \"+10.0.0.1\". Use format like 192.168.1.100."},
  };
  for (const auto& c : cases) {
    const auto out = validate_ethernet_ip(c.input);
    if (!c.error) {
      EXPECT_TRUE(out.ok()) << c.input << ": " << out.error;
      continue;
    }
    ASSERT_FALSE(out.ok()) << c.input;
    std::string expected = c.error;
    // rfind at position 0 is a starts-with test; the empty-address message shares the prefix, so
    // it is excluded by looking for "empty".
    if (expected.rfind("Ethernet printer IP ", 0) == 0 &&
        expected.find("empty") == std::string::npos) {
      expected += kNotPrivateTail;
    }
    EXPECT_EQ(out.error, expected) << c.input;
  }
}

TEST(ResolveEthernetTarget, NeedsAnEnabledValidConfiguration) {
  using Config = EthernetPrinterConfig;
  // A default Config counts as disabled. A missing port becomes 9100. A port below 1024, including
  // 0, is refused, while 1024 itself passes.
  const struct {
    Config config;
    const char* error;
    std::uint16_t port;
  } cases[] = {
      {Config{}, "Ethernet printing is not enabled.", 0},
      {Config{false, "192.168.1.2", 9100}, "Ethernet printing is not enabled.", 0},
      {Config{true, std::nullopt, 9100}, "Ethernet printer IP is not configured.", 0},
      {Config{true, " 192.168.1.2 ", std::nullopt}, nullptr, 9100},
      {Config{true, "10.1.2.3", 1024}, nullptr, 1024},
      {Config{true, "10.1.2.3", 80},
       "Ethernet printer port 80 is outside allowed range (1024-65535).", 0},
      {Config{true, "10.1.2.3", 0},
       "Ethernet printer port 0 is outside allowed range (1024-65535).", 0},
  };
  for (const auto& c : cases) {
    const auto out = resolve_ethernet_target(c.config);
    if (c.error) {
      EXPECT_EQ(out.error, c.error);
      EXPECT_FALSE(out.ok());
    } else {
      ASSERT_TRUE(out.ok()) << out.error;
      EXPECT_EQ(out.value->port, c.port);
    }
  }
}

// Short time-outs keep the failing cases quick; the real 5 s is measured by the benchmark.
const EthernetTimeouts kShort{300ms, 300ms, 300ms};

TEST(SendEthernetPayload, DeliversEveryByteOnBothSidesOfTheBuffer) {
  testing::TestPrinter printer;
  const EthernetTarget target{kLoopback, printer.port()};
  std::string big(300000, '\0');
  // Multiplying by 7 modulo 256 gives a varying pattern, so a lost or reordered chunk changes the
  // compared bytes.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 256);
  const std::string small("\x1b@Bonjour\n\x1dV\x00", 13);
  const std::string edge(kEthernetWriteBufferBytes, 'e');
  // A short payload, exactly kEthernetWriteBufferBytes, and 300000 bytes, the largest size the
  // next test shows is accepted. Each send is its own connection, so the printer records three
  // jobs in order.
  for (const std::string* payload :
       std::initializer_list<const std::string*>{&small, &edge, &big}) {
    EXPECT_EQ(send_ethernet_payload(target, *payload, kShort), std::nullopt);
  }
  const auto jobs = printer.wait_for_jobs(3);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0], small);
  EXPECT_EQ(jobs[1], edge);
  EXPECT_EQ(jobs[2], big);
}

TEST(SendEthernetPayload, RefusesEmptyAndOversizedPayloadsBeforeConnecting) {
  testing::TestPrinter printer;
  const EthernetTarget target{kLoopback, printer.port()};
  // An empty payload and one byte over 300000 are each refused with their own message.
  EXPECT_EQ(send_ethernet_payload(target, "", kShort), "Ethernet print payload is empty.");
  EXPECT_EQ(send_ethernet_payload(target, std::string(300001, 'x'), kShort),
            "Ethernet print payload is too large.");
  // A connection would show up as a job once closed; send one real job to be sure none came
  // before it.
  EXPECT_EQ(send_ethernet_payload(target, "end", kShort), std::nullopt);
  const auto jobs = printer.wait_for_jobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], "end");
}

TEST(SendEthernetPayload, ConnectionFailuresNameTheEndpoint) {
  const std::uint16_t closed = testing::closed_loopback_port();
  // A refused connection reports the system message and its error number; an unanswered listener
  // ends with "connect timeout" once the short connect limit passes.
  const auto refused = send_ethernet_payload({kLoopback, closed}, "x", kShort);
  EXPECT_EQ(refused, "Ethernet connection to 127.0.0.1:" + std::to_string(closed) +
                         " failed: Connection refused (os error 111)");

  testing::UnansweredListener silent;
  const auto timed_out = send_ethernet_payload({kLoopback, silent.port()}, "x", kShort);
  EXPECT_EQ(timed_out, "Ethernet connection to 127.0.0.1:" + std::to_string(silent.port()) +
                           " failed: connect timeout");
}

TEST(SendEthernetPayload, APrinterThatStopsReadingRunsIntoTheWriteTimeout) {
  testing::StalledPrinter stalled;
  const EthernetTarget target{kLoopback, stalled.port()};
  // 300000 bytes do not fit in the socket buffers of a peer that stopped reading, so the write
  // stalls until the 300 ms limit, and the system message is reported.
  const auto error = send_ethernet_payload(target, std::string(300000, 'x'), kShort);
  EXPECT_EQ(error, "Ethernet write to 127.0.0.1:" + std::to_string(stalled.port()) +
                       " failed: Resource temporarily unavailable (os error 11)");
  // A short payload fits in the socket buffers: it leaves at the flush and the send succeeds.
  EXPECT_EQ(send_ethernet_payload(target, "short", kShort), std::nullopt);
}

}  // namespace
}  // namespace velmora::host
