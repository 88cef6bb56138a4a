#include "host/settings/settings_store.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "host/core/main_log.hpp"
#include "host/settings/atomic_file.hpp"

namespace velmora::host {

NativeSettings load_settings(const std::filesystem::path& settings_path) {
  std::ifstream in(settings_path, std::ios::binary);
  if (!in) return NativeSettings{};
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return NativeSettings{};
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return NativeSettings{};
  auto record = decode_settings(value);
  return record ? std::move(*record) : NativeSettings{};
}

std::optional<std::string> persist_settings(const std::filesystem::path& settings_path,
                                            const NativeSettings& record) {
  const auto folder = settings_path.parent_path();
  if (folder.empty()) return "Unable to resolve settings directory.";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "Unable to create settings directory: " + os_error_text(ec);
  std::string bytes;
  try {
    bytes = encode_settings(record);
  } catch (const std::exception& e) {
    return std::string("Unable to encode settings: ") + e.what();
  }
  if (auto error = replace_file_contents(settings_path, bytes)) {
    return "Unable to write settings file: " + *error;
  }
  return std::nullopt;
}

}  // namespace velmora::host
