#pragma once

#include <optional>
#include <string>

#include "terminal/data/records.hpp"
#include "terminal/printing/receipt_copy.hpp"
#include "terminal/printing/receipt_settings.hpp"
#include "terminal/runtime/clock.hpp"

namespace velmora::printing {

struct ReceiptHtmlOptions {
  bool autoPrintScript = false;  // print as soon as loaded, then close the window
  std::optional<int> widthMm;    // else the settings' paper width
};

// The HTML page of a ticket (every copy, torn apart) or, for a report order, of the report. Every
// text taken from the order or the settings is escaped.
std::string buildReceiptHtml(const data::Order& order, const state::AppSettings& settings,
                             const ReceiptHtmlOptions& options, runtime::Millis now);

struct ReceiptPreviewOptions {
  std::optional<int> widthMm;  // else the width resolved from the settings
};

// The on-screen preview: the same page without the print script.
std::string buildReceiptPreviewHtml(const data::Order& order, const state::AppSettings& settings,
                                    const ReceiptPreviewOptions& options, runtime::Millis now);

// The markup of one copy inside its receipt block.
std::string renderHtmlCopy(const TicketCopy& copy, const ReceiptSettings& settings);

}  // namespace velmora::printing
