#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "host/printing/outcome.hpp"

namespace velmora::host {

inline constexpr std::size_t kFallbackColumns = 64;
// The HTML parser needs time that grows with the square of the nesting depth, so a hostile page
// could hold the print queue for minutes; past this budget the page is refused instead.
inline constexpr std::chrono::milliseconds kFallbackParseBudget{3000};

// The receipt HTML as plain text for a 64-column printer: the text in document order, each block
// on its own lines, wrapped to 64 columns (table rows on one line with the last cell to the right
// when they fit), with no-break spaces made plain, no carriage return, trimmed and ended by two
// line feeds. Fails with "Unable to parse HTML fallback content: {}" or "HTML fallback has no
// printable text.".
Outcome<std::string> render_fallback_text(
    std::string_view html, std::chrono::milliseconds parse_budget = kFallbackParseBudget);

}  // namespace velmora::host
