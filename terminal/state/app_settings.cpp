/*
 * Converts the settings record to and from JSON by walking forEachSetting and picking, for each
 * field, the reader overload of its type, which takes a value only when the JSON type matches.
 * layOver, appSettingsFromJson, changedSettings and isSettingName all use that walk, so a field
 * added to the list is read, written and compared with no further change. The effective* helpers
 * map stored display values onto the few values the screens use.
 */
#include "terminal/state/app_settings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace velmora::state {
namespace {

// One reader per field type: true when the value has the field's type and was taken.
bool readInto(const Json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool readInto(const Json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

bool readInto(const Json& v, double& out) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  if (!std::isfinite(d)) return false;
  out = d;
  return true;
}

bool readInto(const Json& v, int& out) {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    // An unsigned value above INT_MAX is rejected before it is read as a signed 64-bit number,
    // which could not hold values above INT64_MAX.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::numeric_limits<int>::max())
      return false;
    const auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(i);
    return true;
  }
  if (v.is_number_float()) {
    // 5.0 is the integer 5 in JSON written by other tools; 5.5 is no integer.
    const double d = v.get<double>();
    // 5.0 gives 5; 5.5 fails because trunc gives 5; 3e9 is above the int range; NaN and infinity
    // fail isfinite.
    if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
      return false;
    out = static_cast<int>(d);
    return true;
  }
  return false;
}

bool readInto(const Json& v, std::optional<std::string>& out) {
  // Null clears the optional, so a patch can unset windowsSelectedPrinter, the only optional
  // field.
  if (v.is_null()) {
    out.reset();
    return true;
  }
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool readInto(const Json& v, std::vector<double>& out) {
  if (!v.is_array()) return false;
  std::vector<double> list;
  list.reserve(v.size());
  for (const auto& item : v) {
    double d = 0;
    if (!readInto(item, d)) return false;  // a list with a stray entry is taken whole or not at all
    list.push_back(d);
  }
  out = std::move(list);
  return true;
}

// A Json field takes any value, null included, so a defaultPrinter member is never rejected.
bool readInto(const Json& v, Json& out) {
  out = v;
  return true;
}

template <class T>
Json toJsonValue(const T& value) {
  if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    // An empty optional is written as null, which the null branch of readInto reads back as empty.
    return value ? Json(*value) : Json(nullptr);
  } else {
    return Json(value);
  }
}

}  // namespace

Json toJson(const AppSettings& settings) {
  Json out = Json::object();
  forEachSetting(settings,
                 [&](const char* name, const auto& value) { out[name] = toJsonValue(value); });
  return out;
}

Json toJsonWithoutSecrets(const AppSettings& settings) {
  Json out = toJson(settings);
  // Erased by name after the full conversion; kBotTokenSetting must match the name in
  // forEachSetting, or the token stays in.
  out.erase(std::string(kBotTokenSetting));
  return out;
}

std::vector<std::string> layOver(AppSettings& settings, const Json& patch) {
  std::vector<std::string> taken;
  // An empty list tells callers that nothing was taken.
  if (!patch.is_object()) return taken;
  forEachSetting(settings, [&](const char* name, auto& field) {
    const auto it = patch.find(name);
    if (it == patch.end()) return;
    if (readInto(*it, field)) taken.emplace_back(name);
  });
  return taken;
}

AppSettings appSettingsFromJson(const Json& stored) {
  AppSettings settings = DEFAULT_APP_SETTINGS;
  layOver(settings, stored);
  return settings;
}

std::vector<std::string> changedSettings(const AppSettings& a, const AppSettings& b) {
  std::vector<std::string> changed;
  const Json ja = toJson(a);
  const Json jb = toJson(b);
  forEachSetting(a, [&](const char* name, const auto&) {
    // at() always finds the name, because toJson wrote every name in the list; comparing JSON
    // forms covers every field type alike.
    if (ja.at(name) != jb.at(name)) changed.emplace_back(name);
  });
  return changed;
}

bool isSettingName(std::string_view name) {
  bool found = false;
  forEachSetting(DEFAULT_APP_SETTINGS, [&](const char* n, const auto&) {
    if (name == n) found = true;
  });
  return found;
}

double effectiveFontScale(double uiFontScale) {
  for (const double allowed : {0.9, 1.0, 1.1, 1.2}) {
    // Exact match only: 1.15 gives 1.
    if (uiFontScale == allowed) return allowed;
  }
  return 1;
}

int effectiveGridColumns(double productGridColumns) {
  // NaN or infinity gives 4. Examples: 4.5 becomes 5; 2.4 becomes 2, clamped to 3; 7.6 becomes 8,
  // clamped to 6.
  if (!std::isfinite(productGridColumns)) return 4;
  // Half-way values go up, as the screens have always rounded.
  const double rounded = std::floor(productGridColumns + 0.5);
  return static_cast<int>(std::clamp(rounded, 3.0, 6.0));
}

double productImageFactor(std::string_view productImageSize) {
  if (productImageSize == "small") return 0.88;
  if (productImageSize == "large") return 1.14;
  // "medium" and any unknown text give 1.
  return 1;
}

int analyticsHighlightsCount(int analyticsHighlightsLimit) {
  return std::clamp(analyticsHighlightsLimit, 3, 12);
}

std::string pageLanguage(std::string_view language) {
  // Any value other than "ar-MA", unknown text included, gives "fr".
  return language == "ar-MA" ? "ar" : "fr";
}

}  // namespace velmora::state
