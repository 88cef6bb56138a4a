#pragma once

#include <string>

#include "tests/support/png_fixture.hpp"

namespace velmora::testing {

// JPEG and WebP files made in the test, next to the PNG encoder of tests/support.
std::string encodeJpeg(const RgbaPixels& pixels, int quality = 95);
std::string encodeWebpLossless(const RgbaPixels& pixels);

}  // namespace velmora::testing
