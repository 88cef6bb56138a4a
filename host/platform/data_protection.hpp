#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velmora::host::platform {

// Seals small secrets so that only the current user can open them again (Windows: DPAPI; Linux:
// an XChaCha20-Poly1305 secret box under a key file readable by the user only). Sealed text is
// printable ASCII, so it can sit in a JSON string.
class DataProtection {
 public:
  struct Result {
    bool ok = false;
    std::string value;  // the sealed or opened text when ok, else why it failed (never the secret)
  };

  virtual ~DataProtection() = default;
  virtual Result protect(std::string_view plain) const = 0;
  virtual Result unprotect(std::string_view sealed) const = 0;
};

// The current user's protection for the application with this identifier, as the environment
// names it at the time of the call.
std::unique_ptr<DataProtection> user_data_protection(const std::string& appIdentifier);

}  // namespace velmora::host::platform
