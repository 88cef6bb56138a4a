// Scanned ticket codes come from a camera or a keyboard wedge: any text must parse without
// failing, and whatever parses must verify the same way when the till prints it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/printing/ticket_code.hpp"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = printing::parseTicketCode(text);
  if (!parsed) return 0;

  if (parsed->orderId.empty() || parsed->userId.empty() || parsed->timestampUnix <= 0) abort();
  if (parsed->expectedSignature !=
      printing::ticketSignature(parsed->orderId, parsed->timestampUnix, parsed->userId)) {
    abort();
  }
  if (parsed->validSignature != (parsed->signature == parsed->expectedSignature)) abort();

  // Printed again from the fields it carries, the code reads back to the same fields and verifies.
  data::Order order;
  order.id = parsed->orderId;
  order.cashierUserId = parsed->userId;
  order.paidAt = data::Moment{parsed->timestampUnix * 1000};
  const auto again = printing::parseTicketCode(printing::buildTicketCode(order, 0));
  if (!again || !again->validSignature || again->orderId != parsed->orderId ||
      again->userId != parsed->userId || again->timestampUnix != parsed->timestampUnix) {
    abort();
  }
  return 0;
}
