#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/platform/data_protection.hpp"

namespace velmora::host::platform {

// DataProtection under a 32-byte key kept in a file that only its owner may read. The key is made
// on the first protect(); a key file that others could read or write, that belongs to someone
// else or that has the wrong size is refused rather than used.
class SecretBoxProtection : public DataProtection {
 public:
  // Nothing when no configuration folder can be found; every call then fails.
  explicit SecretBoxProtection(std::optional<std::filesystem::path> keyFile);

  Result protect(std::string_view plain) const override;
  Result unprotect(std::string_view sealed) const override;

  // <configuration folder>/<appIdentifier>/secret.key
  static std::optional<std::filesystem::path> default_key_file(const std::string& appIdentifier);

 private:
  std::optional<std::filesystem::path> keyFile_;
};

}  // namespace velmora::host::platform
