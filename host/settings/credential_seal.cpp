/*
 * Seals and opens the bot token inside the app_settings object through the platform's data
 * protection. Sealed text is tagged with a prefix so the two forms can be told apart. Both calls
 * find the token through tokenText and leave every other member as it is.
 */
#include "host/settings/credential_seal.hpp"

#include <string_view>

namespace velmora::host {
namespace {

constexpr std::string_view kSealedPrefix = "velmora-sealed:v1:";

// The token member when it holds a non-empty text; other shapes are not a credential.
Json* tokenText(Json& appSettings) {
  if (!appSettings.is_object()) return nullptr;
  auto it = appSettings.find(kBotTokenKey);
  // A missing key, a non-string value and an empty string all mean there is nothing to seal or
  // open.
  if (it == appSettings.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    return nullptr;
  }
  return &*it;
}

}  // namespace

std::optional<std::string> seal_credentials(Json& appSettings,
                                            const platform::DataProtection& protection) {
  Json* token = tokenText(appSettings);
  if (!token) return std::nullopt;
  auto sealed = protection.protect(token->get_ref<const std::string&>());
  // On failure the token stays in the clear in appSettings, and sealed.value carries the
  // protection's error text.
  if (!sealed.ok) return "the bot token could not be protected: " + sealed.value;
  *token = std::string(kSealedPrefix) + sealed.value;
  return std::nullopt;
}

void open_credentials(Json& appSettings, const platform::DataProtection& protection) {
  Json* token = tokenText(appSettings);
  if (!token) return;
  const std::string_view text = token->get_ref<const std::string&>();
  // Text without the prefix is left alone; only the part after the prefix goes to unprotect.
  if (text.substr(0, kSealedPrefix.size()) != kSealedPrefix) return;
  auto opened = protection.unprotect(text.substr(kSealedPrefix.size()));
  *token = opened.ok ? std::move(opened.value) : std::string();
}

}  // namespace velmora::host
