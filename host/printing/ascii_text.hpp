#pragma once

#include <string>
#include <string_view>

namespace velmora::host {

// The text with A-Z lower-cased and every other byte as it is (printer names compare this way).
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace velmora::host
