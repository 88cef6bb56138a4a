#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/data/records.hpp"
#include "terminal/printing/escpos.hpp"
#include "terminal/printing/escpos_logo.hpp"
#include "terminal/printing/receipt_copy.hpp"
#include "terminal/printing/receipt_settings.hpp"
#include "terminal/runtime/clock.hpp"
#include "terminal/runtime/event_loop.hpp"
#include "terminal/runtime/worker_pool.hpp"

namespace velmora::printing {

// The raw rendering of a document: the bytes for the printer and, when the logo could not be
// printed, what to tell the user.
struct EscPosDocument {
  Bytes bytes;
  std::optional<std::string> logoWarning;
};

// One copy of a ticket as ESC/POS, from INIT to the cut. `logo` is the client copy's logo chunk
// (computed once per document), ignored by copies without a logo.
Bytes renderEscPosCopy(const TicketCopy& copy, const ReceiptSettings& settings, int widthMm,
                       const std::optional<Bytes>& logo);

// The raw ticket (every copy) or, for a report order, the raw report. Blocking while the logo is
// fetched and decoded: run it on a worker (buildEscPosTicketAsync). `characterSet` (a printer
// record's, "french" by default) is accepted for the print routes and changes nothing: the text
// encoding is fixed. Without `logos` the logo is converted for this document alone and only an
// inline image can print.
EscPosDocument buildEscPosTicket(const data::Order& order, const state::AppSettings& settings,
                                 std::string_view characterSet, LogoRenderer* logos,
                                 const runtime::Clock& clock);

// The same on the worker pool; `done` runs on the loop. `logos` must outlive the call.
void buildEscPosTicketAsync(runtime::Executor& workers, runtime::EventLoop& loop, data::Order order,
                            state::AppSettings settings, std::string characterSet,
                            LogoRenderer* logos, std::function<void(EscPosDocument)> done);

}  // namespace velmora::printing
