/*
 * Builds an in-memory content table for tests. Each plain text is brotli-compressed with the
 * library defaults and listed as an entry that points into its stored compressed string, along
 * with the plain size.
 */
#include "tests/host/ui/small_content.hpp"

#include <brotli/encode.h>

#include <stdexcept>

namespace velmora::testing {

std::string brotliCompress(const std::string& plain) {
  // The buffer is sized to the library's worst case for this input plus a margin, then shrunk to
  // the size the encoder reports.
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             plain.size(), reinterpret_cast<const std::uint8_t*>(plain.data()),
                             &size, reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

SmallContent::SmallContent(const std::map<std::string, std::string>& files) : files_(files) {
  for (const auto& [path, text] : files_) compressed_[path] = brotliCompress(text);
  // Entries point into the strings held in compressed_, so that map is filled completely first.
  // The object must outlive every use of its entries.
  for (const auto& [path, text] : files_) {
    const std::string& packed = compressed_.at(path);
    entries_.push_back(host::ContentEntry{
        path, reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), text.size()});
  }
}

}  // namespace velmora::testing
