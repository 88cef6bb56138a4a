#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora::host {

// One file of the screens, compiled into the executable: its URL path ("/index.html") and its
// bytes, brotli-compressed.
struct ContentEntry {
  std::string_view path;
  const unsigned char* brotli = nullptr;
  std::size_t brotli_size = 0;
  std::size_t size = 0;  // decompressed

  std::string_view compressed() const {
    return {reinterpret_cast<const char*>(brotli), brotli_size};
  }
};

// The MIME type served for a URL path, from its extension.
std::string_view mime_type_for(std::string_view path);

// Decodes a brotli stream that must expand to exactly `size` bytes; throws std::runtime_error
// otherwise.
std::string brotli_decompress(std::string_view compressed, std::size_t size);

// The files the UI server may serve, by exact URL path. Nothing outside the table can be reached:
// lookups never touch the file system.
class ContentTable {
 public:
  explicit ContentTable(std::span<const ContentEntry> entries);
  ~ContentTable();
  ContentTable(const ContentTable&) = delete;
  ContentTable& operator=(const ContentTable&) = delete;

  const ContentEntry* find(std::string_view path) const;
  std::size_t size() const { return index_.size(); }

  // The decompressed bytes, decoded on first use and kept for the life of the table. Thread-safe.
  std::string_view plain(const ContentEntry& entry) const;

 private:
  struct Slot;
  std::unordered_map<std::string_view, std::unique_ptr<Slot>> index_;
};

}  // namespace velmora::host
