#pragma once

#include <string_view>

#include "terminal/runtime/json.hpp"

namespace velmora::data {

// Reads the stored JSON text of one record. The result equals what Json::parse gives for the same
// text (same values, same dump), and text that Json::parse refuses throws the same parse error.
// Index reads turn hundreds of records into JSON per call, and Json::parse's character-by-character
// lexer was most of their time; a vectorised parser does the reading, and anything it refuses or
// cannot represent (numbers beyond 64 bits, very deep nesting) goes to Json::parse instead.
Json parseRecordText(std::string_view text);

}  // namespace velmora::data
