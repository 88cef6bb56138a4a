#pragma once

#include <span>
#include <string>
#include <vector>

#include "terminal/data/records.hpp"
#include "terminal/printing/escpos.hpp"
#include "terminal/state/app_settings.hpp"
#include "tests/support/escpos_decoder.hpp"

namespace velmora::testing {

// 2025-01-15 10:30:00 UTC, 11:30:00 on the till's clock (Africa/Casablanca, UTC+1 in January).
inline constexpr runtime::Millis kPaidAtMs = 1'736'937'000'000;
inline constexpr runtime::Millis kCreatedAtMs = kPaidAtMs - 5 * 60 * 1000;

// A cash sale at table 4: two coffees and a crêpe with a note, 50 given, 12 back.
data::Order paidCashOrderAtTable();

// A report order whose items carry the given text lines.
data::Order reportOrder(const std::vector<std::string>& lines,
                        std::string number = "RAPPORT-RESUME-20250115");

inline DecodedReceipt decode(const printing::Bytes& bytes) {
  return decodeEscPos(bytes);
}

}  // namespace velmora::testing
