#pragma once

#include <nlohmann/json.hpp>

namespace velmora {

// Every JSON value of the terminal, the bridge and the host goes through this one type.
using Json = nlohmann::json;

}  // namespace velmora
