/*
 * Loads and saves the settings record as JSON, passing the bot token through the user's data
 * protection in each direction. Loading reads the whole file, parses it without exceptions,
 * decodes it and opens the credentials; any failure on the way yields a default record. Saving
 * creates the folder, seals a copy of the record, encodes it and hands the bytes to the
 * file-replacement helper, returning the first failure as text. The one-argument forms fetch the
 * protection for kAppIdentifier on each call.
 */
#include "host/settings/settings_store.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "host/core/app_info.hpp"
#include "host/core/main_log.hpp"
#include "host/platform/atomic_file.hpp"
#include "host/settings/credential_seal.hpp"

namespace velmora::host {

NativeSettings load_settings(const std::filesystem::path& settings_path) {
  return load_settings(settings_path, *platform::user_data_protection(kAppIdentifier));
}

NativeSettings load_settings(const std::filesystem::path& settings_path,
                             const platform::DataProtection& protection) {
  std::ifstream in(settings_path, std::ios::binary);
  if (!in) return NativeSettings{};
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A read error part-way through gives the default record rather than a parse of a truncated
  // text.
  if (in.bad()) return NativeSettings{};
  // With allow_exceptions false, malformed JSON comes back as a discarded value instead of
  // throwing.
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return NativeSettings{};
  auto record = decode_settings(value);
  if (!record) return NativeSettings{};
  open_credentials(record->app_settings, protection);
  return std::move(*record);
}

std::optional<std::string> persist_settings(const std::filesystem::path& settings_path,
                                            const NativeSettings& record) {
  return persist_settings(settings_path, record, *platform::user_data_protection(kAppIdentifier));
}

std::optional<std::string> persist_settings(const std::filesystem::path& settings_path,
                                            const NativeSettings& record,
                                            const platform::DataProtection& protection) {
  const auto folder = settings_path.parent_path();
  // A bare file name has an empty parent path, so there is no folder to create or to write into.
  if (folder.empty()) return "Unable to resolve settings directory.";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "Unable to create settings directory: " + os_error_text(ec);
  std::string bytes;
  try {
    // Sealing works on this copy, so the caller's record keeps its token in the clear.
    NativeSettings stored = record;
    if (auto error = seal_credentials(stored.app_settings, protection)) {
      return "Unable to encode settings: " + *error;
    }
    bytes = encode_settings(stored);
  } catch (const std::exception& e) {
    return std::string("Unable to encode settings: ") + e.what();
  }
  if (auto error = platform::replace_file_contents(settings_path, bytes)) {
    return "Unable to write settings file: " + *error;
  }
  return std::nullopt;
}

}  // namespace velmora::host
