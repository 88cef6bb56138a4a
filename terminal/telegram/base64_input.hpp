#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::telegram {

// Media reach the client as base64 text, often a whole data URL ("data:image/png;base64,...").
// When the text holds a comma, what follows the first comma is decoded, else the whole text.
// Decoding is standard base64 as browsers' atob takes it: ASCII white space is skipped and the
// padding may be left out. Nothing for text that is not base64.
std::optional<std::string> decodeBase64Input(std::string_view text);

}  // namespace velmora::telegram
