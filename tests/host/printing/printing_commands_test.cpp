/*
 * Exercises the printing commands through a CommandTable that register_printing_commands fills
 * with handlers sharing one PrintServices. Each test dispatches a command by name with JSON
 * arguments against the fixture's AppState and checks the CommandReply, together with the fake
 * spooler's jobs, settings.json and the log file. The handlers hold the same shared PrintServices
 * that the fixture keeps, so a resolver swapped in after registration by route_ethernet_to is the
 * one the Ethernet commands use. Ethernet tests talk to loopback only: a TestPrinter that records
 * connections, a closed port, or a listener that never answers.
 */
#include "host/printing/printing_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "host/settings/settings_store.hpp"
#include "tests/support/fake_spooler.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_printer.hpp"

namespace velmora::host {
namespace {

using ::testing::ElementsAre;
using testing::FakeSpooler;
using ::testing::HasSubstr;

struct CommandsTest : ::testing::Test {
  testing::TempDir dir;
  AppState state{dir / "settings.json", dir / "logs" / "main-process.log", NativeSettings{}};
  FakeSpooler spooler;
  // Starts from the system services and replaces only the spooler and the timeouts in SetUp; the
  // shared pointer lets later changes reach the registered handlers.
  std::shared_ptr<PrintServices> services =
      std::make_shared<PrintServices>(PrintServices::system());
  CommandTable table;

  void SetUp() override {
    services->spooler = &spooler;
    const std::chrono::milliseconds quick(300);
    // Short timeouts bound the wait in the test against the silent listener.
    services->ethernet_timeouts = {quick, quick, quick};
    register_printing_commands(table, services);
  }

  CommandReply call(const std::string& name, const Json& args = Json::object()) {
    return table.dispatch(state, name, args);
  }

  void route_ethernet_to(std::uint16_t port) {
    services->resolve_target = [port](const EthernetPrinterConfig& config) {
      auto target = resolve_ethernet_target(config);
      if (target.ok()) target.value = EthernetTarget{{127, 0, 0, 1}, port};
      return target;
    };
  }

  // Reads the whole log file; the tests search for substrings because each line carries a
  // timestamp.
  std::string log() { return testing::readFile(state.log_path); }
};

TEST_F(CommandsTest, RegistersTheSevenPrintingCommands) {
  // ElementsAre also checks the order, which here is alphabetical.
  EXPECT_THAT(table.names(),
              ElementsAre("get_ethernet_printer", "list_printers", "print_html", "print_raw_escpos",
                          "print_receipt", "set_ethernet_printer", "test_ethernet_printer"));
}

TEST_F(CommandsTest, ListPrintersAnswersTheListOrTheListingError) {
  // With no printers the reply is an empty array, not null.
  EXPECT_EQ(call("list_printers").value, Json::array());
  spooler.printers = {{"Bar", false}};
  // Extra arguments are ignored, and a single printer is reported as the default even though its
  // flag is false.
  const auto listed = call("list_printers", Json{{"ignored", 1}});
  ASSERT_TRUE(listed.ok);
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_EQ(listed.value[0]["isDefault"], true);
  spooler.list_error = "Connection refused (os error 111)";
  EXPECT_EQ(call("list_printers").error(),
            "Unable to list printers: Connection refused (os error 111)");
}

// Each case is validated before any job is sent. A 180-character name passes and 181 fails; a name
// of only spaces counts as missing; a tab or the two-byte sequence shown makes the name invalid.
// The base64 is trimmed and then decoded strictly, so missing padding and set unused bits are both
// rejected.
TEST_F(CommandsTest, PrintRawEscposChecksNameAndPayloadBeforeAnyJob) {
  const std::string name180(180, 'p');
  const struct {
    Json args;
    const char* error;  // null: printed
  } cases[] = {
      {Json{{"printerName", "Bar"}, {"rawBytesBase64", " G0A= "}}, nullptr},
      {Json{{"printerName", name180}, {"rawBytesBase64", "G0A="}}, nullptr},
      {Json{{"printerName", name180 + "p"}, {"rawBytesBase64", "G0A="}},
       "Printer name is too long."},
      {Json{{"printerName", "  "}, {"rawBytesBase64", "G0A="}}, "Printer name is required."},
      {Json{{"printerName", "Bar\tEPSON"}, {"rawBytesBase64", "G0A="}},
       "Printer name contains invalid characters."},
      {Json{{"printerName",
             "Bar\xC2\x85"
             "EPSON"},
            {"rawBytesBase64", "G0A="}},
       "Printer name contains invalid characters."},
      {Json{{"printerName", "Bar"}, {"rawBytesBase64", " \n"}}, "Receipt bytes are empty."},
      {Json{{"printerName", "Bar"}, {"rawBytesBase64", "G0A"}}, "Invalid base64 receipt payload."},
      {Json{{"printerName", "Bar"}, {"rawBytesBase64", "G0B="}}, "Invalid base64 receipt payload."},
  };
  for (const auto& c : cases) {
    const std::size_t before = spooler.jobs().size();
    const auto reply = call("print_raw_escpos", c.args);
    if (c.error) {
      EXPECT_EQ(reply.error(), c.error) << c.args.dump();
      EXPECT_EQ(spooler.jobs().size(), before) << c.args.dump();
    } else {
      EXPECT_TRUE(reply.ok) << reply.error();
      EXPECT_EQ(reply.value, nullptr);
      ASSERT_EQ(spooler.jobs().size(), before + 1);
      EXPECT_EQ(spooler.jobs().back().bytes, "\x1b@");
      EXPECT_EQ(spooler.jobs().back().document, "VELMORA POS Receipt");
    }
  }
  // The first accepted case sent its job to Bar, which shows that printerName is passed through
  // unchanged.
  EXPECT_EQ(spooler.jobs()[0].printer, "Bar");
}

// Each "A" encodes six zero bits, so 400000 characters decode to 300000 zero bytes. Adding "AA=="
// adds one byte, which makes 300001 and is rejected.
TEST_F(CommandsTest, PrintRawEscposTakesUpTo300000Bytes) {
  // 300000 bytes are 100000 groups of 3, so no padding; one byte more needs "==".
  const std::string at_limit(400000, 'A');
  EXPECT_TRUE(call("print_raw_escpos", {{"printerName", "Bar"}, {"rawBytesBase64", at_limit}}).ok);
  EXPECT_EQ(spooler.jobs().back().bytes.size(), 300000u);
  EXPECT_EQ(
      call("print_raw_escpos", {{"printerName", "Bar"}, {"rawBytesBase64", at_limit + "AA=="}})
          .error(),
      "Receipt payload is too large.");
  // Only the at-limit job was sent; the oversized payload was refused before the spooler.
  EXPECT_EQ(spooler.jobs().size(), 1u);
}

TEST_F(CommandsTest, PrintHtmlPrintsTheTextOrSaysWhyNot) {
  ASSERT_TRUE(
      call("print_html", {{"printerName", "Bar"}, {"html", "<h1>Total</h1><p>12 DH</p>"}}).ok);
  // Each heading and paragraph ends a line, and the text ends with one blank line.
  EXPECT_EQ(spooler.jobs().back().bytes, "Total\n12 DH\n\n");
  EXPECT_EQ(spooler.jobs().back().document, "VELMORA POS HTML Fallback");
  const struct {
    std::string html;
    const char* error;
  } cases[] = {
      {"  ", "Receipt HTML is empty."},
      {"<p>" + std::string(219994, 'x') + "</p>", "Receipt HTML is too large."},  // 220001 bytes
      {"<img src=\"logo.png\">", "HTML fallback has no printable text."},
      {"<p> \n </p>", "HTML fallback has no printable text."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("print_html", {{"printerName", "Bar"}, {"html", c.html}}).error(), c.error);
  }
  EXPECT_EQ(call("print_html", {{"printerName", ""}, {"html", "<p>x</p>"}}).error(),
            "Printer name is required.");
  // The failure is reported at the OpenPrinter step, which produces the message that quotes the
  // printer name.
  spooler.on_job = [](const FakeSpooler::Job&) {
    return platform::SpoolOutcome{platform::SpoolFailure{platform::SpoolStep::OpenPrinter,
                                                         "The printer or class does not exist."},
                                  0};
  };
  EXPECT_EQ(call("print_html", {{"printerName", "Nope"}, {"html", "<p>x</p>"}}).error(),
            "Unable to open printer \"Nope\": The printer or class does not exist.");
  // The accepted print and the "Nope" attempt are the only jobs; every validation failure stopped
  // before the spooler.
  EXPECT_EQ(spooler.jobs().size(), 2u);
}

TEST_F(CommandsTest, PrintReceiptRejectsAMissingOrMalformedPayloadBeforeTouchingState) {
  // The cases are a missing payload, a string, an object without html, and a requestId of the
  // wrong type. Each error names both the payload and the command, and none of them lists printers
  // or records a request id.
  for (const Json& args :
       {Json::object(), Json{{"payload", "x"}}, Json{{"payload", Json::object()}},
        Json{{"payload", {{"html", "<p>x</p>"}, {"requestId", 5}}}}}) {
    const auto reply = call("print_receipt", args);
    EXPECT_FALSE(reply.ok);
    EXPECT_THAT(reply.error(), HasSubstr("payload")) << args;
    EXPECT_THAT(reply.error(), HasSubstr("print_receipt")) << args;
  }
  EXPECT_EQ(spooler.listings(), 0);
  EXPECT_TRUE(state.recent_print_requests.lock()->empty());
}

TEST_F(CommandsTest, PrintReceiptAnswersTheResultRecord) {
  spooler.printers = {{"Bar", true}};
  const auto reply =
      call("print_receipt", {{"payload", {{"html", "<p>x</p>"}, {"requestId", "r"}}}});
  ASSERT_TRUE(reply.ok) << reply.error();
  // 22 keys is the full result record, the same set of keys the receipt tests expect.
  EXPECT_EQ(reply.value.size(), 22u);
  EXPECT_EQ(reply.value["method"], "html");
}

TEST_F(CommandsTest, EthernetConfigurationIsCheckedOnlyWhenEnabled) {
  EXPECT_EQ(call("get_ethernet_printer").value,
            (Json{{"enabled", nullptr}, {"ip", nullptr}, {"port", nullptr}}));
  const char* const not_private =
      " is not in a private LAN range (10.x, 172.16-31.x, 192.168.x). Only local network "
      "printers are supported.";
  const struct {
    Json config;
    std::string error;  // empty: saved as given
  } cases[] = {
      {{{"enabled", true}, {"ip", "8.8.8.8"}, {"port", 9100u}},
       std::string("Ethernet printer IP 8.8.8.8") + not_private},
      {{{"enabled", true}, {"ip", "172.32.0.1"}, {"port", 9100u}},
       std::string("Ethernet printer IP 172.32.0.1") + not_private},
      {{{"enabled", true}, {"ip", "192.168.1.5"}, {"port", 80u}},
       "Ethernet printer port 80 is outside allowed range (1024-65535)."},
      {{{"enabled", true}, {"ip", nullptr}, {"port", 9100u}},
       "Ethernet printer IP is required when enabling."},
      {{{"enabled", true}, {"ip", "192.168.1"}, {"port", nullptr}},
       "Invalid IPv4 address: \"192.168.1\". Use format like 192.168.1.100."},
      {{{"enabled", true}, {"ip", "172.31.255.255"}, {"port", 9100u}}, ""},
      {{{"enabled", true}, {"ip", " 192.168.1.7 "}, {"port", nullptr}}, ""},
      {{{"enabled", false}, {"ip", "not an address"}, {"port", 5u}}, ""},
      {{{"enabled", nullptr}, {"ip", "8.8.8.8"}, {"port", nullptr}}, ""},
  };
  for (const auto& c : cases) {
    // A refused config must leave both memory and the file as they were.
    const Json before = call("get_ethernet_printer").value;
    const auto reply = call("set_ethernet_printer", {{"config", c.config}});
    if (!c.error.empty()) {
      EXPECT_EQ(reply.error(), c.error) << c.config;
      EXPECT_EQ(call("get_ethernet_printer").value, before) << c.config;
      continue;
    }
    ASSERT_TRUE(reply.ok) << c.config << ": " << reply.error();
    EXPECT_EQ(reply.value, nullptr);
    EXPECT_EQ(call("get_ethernet_printer").value, c.config);
    // Saved to settings.json as given: untrimmed address, null port kept null.
    const NativeSettings saved = load_settings(state.settings_path);
    ASSERT_TRUE(saved.ethernet_printer.has_value());
    EXPECT_EQ(saved.ethernet_printer->ip, c.config["ip"].is_null()
                                              ? std::nullopt
                                              : std::optional(c.config["ip"].get<std::string>()));
    // A null port is stored as absent instead of being replaced by the default.
    EXPECT_EQ(saved.ethernet_printer->port.has_value(), !c.config["port"].is_null());
  }
  EXPECT_THAT(log(), HasSubstr("] ethernet-printer config updated\n"));
}

TEST_F(CommandsTest, AConfigurationOfTheWrongShapeIsAnArgumentError) {
  // These configs fail at the argument level before any rule is checked: a port given as a string,
  // a port of 70000 that does not fit the port type, a string for enabled, and a bare string
  // instead of an object. No settings file is written for any of them.
  for (const Json& config : {Json{{"enabled", true}, {"ip", "192.168.1.5"}, {"port", "9100"}},
                             Json{{"enabled", true}, {"ip", "192.168.1.5"}, {"port", 70000u}},
                             Json{{"enabled", "yes"}}, Json("192.168.1.5")}) {
    const auto reply = call("set_ethernet_printer", {{"config", config}});
    EXPECT_THAT(reply.error(), HasSubstr("`config`")) << config;
    EXPECT_THAT(reply.error(), HasSubstr("set_ethernet_printer")) << config;
  }
  EXPECT_FALSE(std::filesystem::exists(state.settings_path));
}

TEST_F(CommandsTest, AWriteFailureIsReportedAndTheNewValueStaysInMemory) {
  // The path lies under a regular file, so the settings file cannot be written.
  state.settings_path = dir / "settings.json" / "inside-a-file.json";
  testing::writeFile(dir / "settings.json", "not a folder");
  const Json config{{"enabled", true}, {"ip", "10.0.0.5"}, {"port", 9100u}};
  const auto reply = call("set_ethernet_printer", {{"config", config}});
  EXPECT_FALSE(reply.ok);
  EXPECT_FALSE(reply.error().empty());
  // The in-memory settings already hold the new config, so the get command answers it even though
  // the save failed.
  EXPECT_EQ(call("get_ethernet_printer").value, config);
  EXPECT_THAT(log(), ::testing::Not(HasSubstr("config updated")));
}

TEST_F(CommandsTest, APoisonedSettingsLockRefusesTheEthernetCommands) {
  // Throwing while the guard is held breaks the settings lock. The read commands then answer the
  // read error and set answers the update error.
  try {
    auto held = state.settings.lock();
    throw std::runtime_error("broken");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(call("get_ethernet_printer").error(), "Unable to read settings right now.");
  EXPECT_EQ(call("test_ethernet_printer").error(), "Unable to read settings right now.");
  EXPECT_EQ(call("set_ethernet_printer", {{"config", {{"enabled", false}}}}).error(),
            "Unable to update settings right now.");
}

TEST_F(CommandsTest, TestingAnUnconfiguredPrinterIsAResultNotAnError) {
  const auto reply = call("test_ethernet_printer");
  ASSERT_TRUE(reply.ok);
  // durationMs is copied from the reply because the services read the real clock. The port shows
  // the default 9100 although no config exists.
  EXPECT_EQ(reply.value, (Json{{"success", false},
                               {"ip", ""},
                               {"port", 9100u},
                               {"error", "Ethernet printing is not enabled."},
                               {"durationMs", reply.value["durationMs"]}}));
  // A refused address is reported with the configured ip and port, no connection is tried, and the
  // log stays empty.
  state.settings.lock()->ethernet_printer = EthernetPrinterConfig{true, "8.8.8.8", 9200};
  const auto refused = call("test_ethernet_printer").value;
  EXPECT_EQ(refused["ip"], "8.8.8.8");
  EXPECT_EQ(refused["port"], 9200);
  EXPECT_THAT(refused["error"].get<std::string>(), HasSubstr("not in a private LAN range"));
  EXPECT_EQ(log(), "");  // nothing is logged for a refused configuration
}

TEST_F(CommandsTest, TestingOpensAndClosesOneConnection) {
  testing::TestPrinter printer;
  route_ethernet_to(printer.port());
  // With no port configured, the routed loopback port is used, and the reply reports the loopback
  // address.
  state.settings.lock()->ethernet_printer =
      EthernetPrinterConfig{true, "192.168.1.5", std::nullopt};
  const auto reply = call("test_ethernet_printer");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value["success"], true);
  EXPECT_EQ(reply.value["ip"], "127.0.0.1");
  EXPECT_EQ(reply.value["error"], nullptr);
  // The test printer records one empty job for a connection that sent no bytes before closing.
  EXPECT_THAT(printer.wait_for_jobs(1), ElementsAre(""));  // connected, sent nothing, closed
  EXPECT_THAT(log(), HasSubstr("] ethernet-test success ip=127.0.0.1 port=" +
                               std::to_string(printer.port()) + "\n"));
}

TEST_F(CommandsTest, TestingAnAbsentPrinterReportsTheConnectionError) {
  const std::uint16_t closed = testing::closed_loopback_port();
  testing::UnansweredListener silent;
  state.settings.lock()->ethernet_printer = EthernetPrinterConfig{true, "192.168.1.5", 9100};
  const struct {
    std::uint16_t port;
    const char* why;
  } cases[] = {{closed, "Connection refused (os error 111)"}, {silent.port(), "connect timeout"}};
  // route_ethernet_to is reassigned on each pass; the handler sees the new resolver through the
  // shared services. The closed port is refused at once, while the silent listener makes the
  // connect attempt hit its timeout.
  for (const auto& c : cases) {
    route_ethernet_to(c.port);
    const Json result = call("test_ethernet_printer").value;
    const std::string where = "127.0.0.1:" + std::to_string(c.port);
    EXPECT_EQ(result["success"], false);
    EXPECT_EQ(result["error"], "Connection to " + where + " failed: " + c.why);
    EXPECT_THAT(log(), HasSubstr("] ethernet-test failed ip=127.0.0.1 port=" +
                                 std::to_string(c.port) + " error=" + c.why + "\n"));
  }
}

}  // namespace
}  // namespace velmora::host
