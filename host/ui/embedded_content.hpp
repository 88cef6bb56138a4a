#pragma once

#include <span>

#include "host/ui/content_table.hpp"

namespace velmora::host {

// The screens' files compiled into the executable. Defined by the source that the build
// generates from the web bundle and assets/ (library velmora_content).
std::span<const ContentEntry> embedded_content();

}  // namespace velmora::host
