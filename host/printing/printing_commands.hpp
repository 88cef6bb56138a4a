#pragma once

#include <memory>

#include "host/core/command_table.hpp"
#include "host/printing/print_services.hpp"

namespace velmora::host {

// list_printers, print_raw_escpos, print_html, print_receipt, get_ethernet_printer,
// set_ethernet_printer and test_ethernet_printer, on the machine's spooler and network.
void register_printing_commands(CommandTable& table);

// The same commands on the given services.
void register_printing_commands(CommandTable& table, std::shared_ptr<const PrintServices> services);

}  // namespace velmora::host
