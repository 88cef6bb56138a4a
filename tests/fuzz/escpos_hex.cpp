// decode_escpos_hex on any text: no crash, and whatever it accepts is the hex of what it returns.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/core/utf8.hpp"
#include "host/printing/payload_decoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto out = velmora::host::decode_escpos_hex(text);
  if (!out.ok()) return 0;
  std::string trimmed = velmora::host::trim_unicode(text);
  for (char& c : trimmed) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  static const char digits[] = "0123456789abcdef";
  std::string again;
  for (unsigned char b : *out.value) {
    again += digits[b >> 4];
    again += digits[b & 15];
  }
  if (again != trimmed) __builtin_trap();
  return 0;
}
