/*
 * Gives the terminal a lasting device id stored under kDeviceIdKey, creating it on first use, and
 * derives the short upper-case form from it.
 */
#include "terminal/data/device_id.hpp"

#include <algorithm>
#include <cctype>

#include "terminal/runtime/ids.hpp"

namespace velmora::data {
namespace {

bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

std::string getLocalDeviceId(KeyValueStore& storage) {
  try {
    auto stored = storage.read(kDeviceIdKey);
    // A stored value made only of whitespace counts as absent and is replaced.
    if (stored && !isBlank(*stored)) return *stored;
    std::string id = "dev-" + runtime::randomUuid();
    storage.write(kDeviceIdKey, id);
    return id;
  } catch (const std::exception&) {
    return kUnknownDeviceId;
  }
}

std::string getShortDeviceId(KeyValueStore& storage) {
  std::string id = getLocalDeviceId(storage);
  // Ids of 8 characters or fewer are kept whole; longer ones keep only their last 8.
  std::string tail = id.size() > 8 ? id.substr(id.size() - 8) : id;
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail;
}

}  // namespace velmora::data
