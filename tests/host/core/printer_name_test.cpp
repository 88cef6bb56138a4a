/*
 * Table-driven check of validate_printer_name. It trims ASCII and Unicode spaces from both ends,
 * then refuses an empty name, a name longer than 180, or one holding C0, C1 or DEL control
 * characters, in that order, and returns accepted names trimmed. For example, 90 control bytes
 * followed by 91 letters gets the length message.
 */
#include "host/core/printer_name.hpp"

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

TEST(ValidatePrinterName, TrimsAndChecksInOrder) {
  struct Case {
    std::string input;
    bool ok;
    std::string value;
  } cases[] = {
      {"  EPSON TM-T20 \t", true, "EPSON TM-T20"},
      {"\u00a0\u3000Caisse\u2009", true, "Caisse"},
      {"", false, "Printer name is required."},
      {" \t\n\u00a0", false, "Printer name is required."},
      {std::string(180, 'a'), true, std::string(180, 'a')},
      {std::string(181, 'a'), false, "Printer name is too long."},
      {std::string(90, '\x01') + std::string(91, 'a'), false, "Printer name is too long."},
      {"EPSON\tTM", false, "Printer name contains invalid characters."},
      {"EPSON\u0085TM", false, "Printer name contains invalid characters."},
      {"EPSON\x7fTM", false, "Printer name contains invalid characters."},
      {"Imprimante cuisine é", true, "Imprimante cuisine é"},
  };
  for (const auto& c : cases) {
    const auto r = validate_printer_name(c.input);
    EXPECT_EQ(r.ok, c.ok) << c.input;
    EXPECT_EQ(r.value, c.value) << c.input;
  }
}

}  // namespace
}  // namespace velmora::host
