/*
 * Encodes RgbaPixels buffers into in-memory JPEG files (libjpeg) and lossless WebP files (libwebp)
 * so that decode tests get real files. Each function copies the output the library allocated into
 * a std::string and then frees that buffer.
 */
#include "tests/terminal/printing/image_fixtures.hpp"

#include <jpeglib.h>
#include <webp/encode.h>

#include <stdexcept>
#include <vector>

namespace velmora::testing {

std::string encodeJpeg(const RgbaPixels& pixels, int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(pixels.width);
  info.image_height = static_cast<JDIMENSION>(pixels.height);
  info.input_components = 4;
  // JCS_EXT_RGBA lets libjpeg read the four-byte pixels as they are and drop alpha. It must be set
  // before jpeg_set_defaults, which picks its settings from in_color_space.
  info.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // A row starts at scanline × width × 4 bytes. The const_cast is there because libjpeg takes
    // non-const rows.
    auto* row = const_cast<JSAMPROW>(
        pixels.data.data() + static_cast<std::size_t>(info.next_scanline) * pixels.width * 4);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<char*>(buffer), size);
  free(buffer);
  return out;
}

std::string encodeWebpLossless(const RgbaPixels& pixels) {
  std::uint8_t* output = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(pixels.data.data(), pixels.width, pixels.height,
                                                  pixels.width * 4, &output);
  // WebPEncodeLosslessRGBA reports failure by returning 0.
  if (size == 0) throw std::runtime_error("webp encode");
  std::string out(reinterpret_cast<char*>(output), size);
  WebPFree(output);
  return out;
}

}  // namespace velmora::testing
