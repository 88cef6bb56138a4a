#pragma once

#include <string>
#include <string_view>

namespace velmora::host {

// The trimmed printer name, or one of "Printer name is required.", "Printer name is too long.",
// "Printer name contains invalid characters." (checked in that order).
struct PrinterNameCheck {
  bool ok = false;
  std::string value;  // the trimmed name when ok, else the message
};
PrinterNameCheck validate_printer_name(std::string_view text);

}  // namespace velmora::host
