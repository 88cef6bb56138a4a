#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/data/records.hpp"
#include "terminal/runtime/clock.hpp"

namespace velmora::printing {

// The signed text printed on documents (as a QR symbol or as text) that the cashier screen can
// scan back: "ORD:<order id>|TS:<unix seconds>|U:<user id>|SIG:<signature>".

inline constexpr std::string_view kUnknownTicketPart = "inconnu";

// The seconds stamped on a ticket: paidAt, else createdAt, else `now`; never negative.
std::int64_t ticketTimestamp(const data::Order& order, runtime::Millis now);

std::string buildTicketCode(const data::Order& order, runtime::Millis now);

// Seven base-36 characters (upper case) of the 32-bit FNV-1a hash of
// "<order id>|<timestamp>|<user id>|v1|<signing text>", hashed over UTF-16 code units.
std::string ticketSignature(std::string_view orderId, std::int64_t timestampUnix,
                            std::string_view userId);

// The signing text this build appends; every till that checks another's tickets shares it.
std::string_view ticketSigningText();

// 32-bit FNV-1a over UTF-16 code units (equal to byte-wise FNV-1a for ASCII text).
std::uint32_t fnv1a32Utf16(std::string_view utf8);
// Base 36, upper case, left-padded with "0" to `width`.
std::string toBase36(std::uint32_t value, std::size_t width);

struct ParsedTicketCode {
  std::string orderId;
  std::int64_t timestampUnix = 0;
  std::string userId;
  std::string signature;  // upper-cased
  std::string expectedSignature;
  bool validSignature = false;
  std::string raw;  // the trimmed text

  bool operator==(const ParsedTicketCode&) const = default;
};

// Nothing when the text is not a ticket code: fewer than four parts, ORD, U or SIG missing, or a
// timestamp that is missing, zero, negative or not a whole-second number the code could have
// carried.
std::optional<ParsedTicketCode> parseTicketCode(std::string_view text);

}  // namespace velmora::printing
