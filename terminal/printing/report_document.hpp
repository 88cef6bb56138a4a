#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal/data/records.hpp"
#include "terminal/printing/escpos.hpp"
#include "terminal/printing/receipt_settings.hpp"
#include "terminal/runtime/clock.hpp"

namespace velmora::printing {

// Service and cash reports travel as Order-shaped records whose items carry the report's text
// lines; these rules lay them out as the "RAPPORT" document.

inline constexpr std::string_view kReportSummaryPrefix = "RAPPORT-RESUME-";
inline constexpr std::string_view kReportServerPrefix = "RAPPORT-SERVEUR-";
inline constexpr std::size_t kCompactReportLines = 9;

bool isReportOrder(const data::Order& order);

// The report's printable lines: white space collapsed, empty lines dropped, the period line
// dropped when the settings hide it, and with the compact template only the key lines (at most
// nine; the first nine when none is a key line).
std::vector<std::string> reportLines(const data::Order& order, const ReceiptSettings& settings);

// Greedy word wrap to `width` columns; a word longer than a line is cut into pieces of its own.
std::vector<std::string> wrapReportLine(std::string_view line, std::size_t width);

// Report lines are wrapped to 32 columns on 58 mm paper, 42 on 80 mm.
inline std::size_t reportLineWidth(int widthMm) {
  return widthMm == 58 ? 32 : 42;
}

Bytes buildEscPosReport(const data::Order& order, const ReceiptSettings& settings, int widthMm,
                        runtime::Millis now);

// The report's HTML page (title, logo, headers, lines, ticket code).
std::string buildReportHtml(const data::Order& order, const ReceiptSettings& settings, int widthMm,
                            bool autoPrintScript, runtime::Millis now);

}  // namespace velmora::printing
