/*
 * Serves the compiled-in files by URL path and picks MIME types from extensions. The constructor
 * indexes each entry by its path into a Slot that points at the entry and later holds its
 * decompressed bytes. find returns the entry; plain decodes it once under the slot's once_flag and
 * returns a view into the slot's string. The views stay valid for the table's life, since slots
 * sit behind unique_ptr and are never removed.
 */
#include "host/ui/content_table.hpp"

#include <brotli/decode.h>

#include <array>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace velmora::host {

struct ContentTable::Slot {
  const ContentEntry* entry;
  std::once_flag once;
  std::string plain;
};

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".map", "application/json"},
  }};
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name, so "/a.b/file" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  // The extension runs from the last dot, so "/x.min.js" gives ".js". Matching is case-sensitive,
  // so ".JS" falls back to octet-stream.
  const auto ext = path.substr(dot);
  for (const auto& [suffix, type] : kTypes) {
    if (ext == suffix) return type;
  }
  return "application/octet-stream";
}

std::string brotli_decompress(std::string_view compressed, std::size_t size) {
  std::string out(size, '\0');
  // One spare byte: a stream that decodes to more than `size` must not pass as complete.
  out.push_back('\0');
  // On input this is the buffer's capacity, size + 1. On output it is the number of bytes written.
  std::size_t decoded = out.size();
  const auto result = BrotliDecoderDecompress(
      compressed.size(), reinterpret_cast<const std::uint8_t*>(compressed.data()), &decoded,
      reinterpret_cast<std::uint8_t*>(out.data()));
  // A stream longer than size either fails outright or reports size + 1 bytes, and both are
  // refused here, just like a short stream.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != size) {
    throw std::runtime_error("Embedded content is corrupt.");
  }
  out.resize(size);
  return out;
}

ContentTable::ContentTable(std::span<const ContentEntry> entries) {
  for (const auto& entry : entries) {
    auto slot = std::make_unique<Slot>();
    slot->entry = &entry;
    // A duplicate path throws. The half-built table's map, with its earlier slots, is destroyed
    // with it.
    if (!index_.emplace(entry.path, std::move(slot)).second) {
      throw std::invalid_argument("Embedded content lists " + std::string(entry.path) + " twice.");
    }
  }
}

ContentTable::~ContentTable() = default;

const ContentEntry* ContentTable::find(std::string_view path) const {
  auto it = index_.find(path);
  return it == index_.end() ? nullptr : it->second->entry;
}

std::string_view ContentTable::plain(const ContentEntry& entry) const {
  // Looks up by path and then compares addresses, so an equal-looking entry that this table does
  // not hold is refused rather than cached.
  auto it = index_.find(entry.path);
  if (it == index_.end() || it->second->entry != &entry) {
    throw std::invalid_argument("Not an entry of this table.");
  }
  Slot& slot = *it->second;
  // If decompression throws, call_once leaves the flag unset and a later call tries again.
  std::call_once(slot.once, [&slot] {
    slot.plain = brotli_decompress(slot.entry->compressed(), slot.entry->size);
  });
  return slot.plain;
}

}  // namespace velmora::host
