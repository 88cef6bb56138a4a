/*
 * Converts the native settings record to and from JSON. settingsDocument builds one
 * insertion-ordered document that serves both as the settings.json text and as the command result,
 * so the file and the replies show members in the same order. Decoding runs the other way, through
 * small readers that treat absent and null alike. Each reader stops at the first bad member and
 * fills the reason when one is asked for. print_mode is the one member a record must have.
 */
#include "host/settings/settings_codec.hpp"

#include <limits>

namespace velmora::host {
namespace {

using Ordered = nlohmann::ordered_json;

// An unset optional becomes JSON null, so its key is still written rather than left out.
template <class T>
Ordered orNull(const std::optional<T>& value) {
  return value ? Ordered(*value) : Ordered(nullptr);
}

Ordered ethernetDocument(const EthernetPrinterConfig& config) {
  Ordered out = Ordered::object();
  // Keys are inserted in the order enabled, ip, port, and the ordered type keeps that order in the
  // output.
  out["enabled"] = orNull(config.enabled);
  out["ip"] = orNull(config.ip);
  out["port"] = orNull(config.port);
  return out;
}

// One builder for both the file and the command results, so the two can't drift apart.
Ordered settingsDocument(const NativeSettings& record) {
  Ordered out = Ordered::object();
  out["default_printer"] = orNull(record.default_printer);
  out["print_mode"] = print_mode_name(record.print_mode);
  out["auto_start_enabled"] = orNull(record.auto_start_enabled);
  // app_settings is copied as it is; its shape isn't checked.
  out["app_settings"] = Ordered(record.app_settings);
  out["ethernet_printer"] =
      record.ethernet_printer ? ethernetDocument(*record.ethernet_printer) : Ordered(nullptr);
  return out;
}

// Returns false, so a reader can record the reason and fail in one return statement.
bool fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

// An optional member: absent and null both give none.
const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool readText(const Json& object, const char* key, std::optional<std::string>& out,
              std::string* why) {
  const Json* v = member(object, key);
  if (!v) return true;
  if (!v->is_string()) return fail(why, std::string("`") + key + "` must be a string or null");
  out = v->get<std::string>();
  return true;
}

bool readBool(const Json& object, const char* key, std::optional<bool>& out, std::string* why) {
  const Json* v = member(object, key);
  if (!v) return true;
  if (!v->is_boolean()) return fail(why, std::string("`") + key + "` must be a boolean or null");
  out = v->get<bool>();
  return true;
}

bool readPort(const Json& object, std::optional<std::uint16_t>& out, std::string* why) {
  const Json* v = member(object, "port");
  if (!v) return true;
  // is_number_unsigned rejects negative numbers and floats such as -1 or 9100.0. 65536 passes that
  // test but fails the bound.
  const bool inRange = v->is_number_unsigned() &&
                       v->get<std::uint64_t>() <= std::numeric_limits<std::uint16_t>::max();
  if (!inRange) return fail(why, "`port` must be an integer from 0 to 65535 or null");
  out = static_cast<std::uint16_t>(v->get<std::uint64_t>());
  return true;
}

}  // namespace

const char* print_mode_name(PrintMode mode) {
  return mode == PrintMode::Html ? "html" : "raw";
}

std::string encode_settings(const NativeSettings& record) {
  // Indents by two spaces. ensure_ascii is false, so non-ASCII text is written as raw UTF-8, and
  // the strict handler throws on invalid UTF-8.
  return settingsDocument(record).dump(2, ' ', false, Json::error_handler_t::strict);
}

Json settings_to_json(const NativeSettings& record) {
  return Json(settingsDocument(record));
}

Json ethernet_printer_to_json(const EthernetPrinterConfig& config) {
  return Json(ethernetDocument(config));
}

std::optional<EthernetPrinterConfig> decode_ethernet_printer(const Json& value, std::string* why) {
  if (!value.is_object()) {
    fail(why, "an Ethernet printer configuration must be an object");
    return std::nullopt;
  }
  EthernetPrinterConfig config;
  // Short-circuits at the first failing member, so why names only that member.
  if (!readBool(value, "enabled", config.enabled, why) || !readText(value, "ip", config.ip, why) ||
      !readPort(value, config.port, why)) {
    return std::nullopt;
  }
  return config;
}

std::optional<NativeSettings> decode_settings(const Json& value, std::string* why) {
  if (!value.is_object()) {
    fail(why, "settings must be an object");
    return std::nullopt;
  }
  NativeSettings record;
  auto mode = value.find("print_mode");
  if (mode == value.end()) {
    fail(why, "missing field `print_mode`");
    return std::nullopt;
  }
  // Compared as JSON strings: a non-string value, or "RAW" in capitals, fails.
  if (*mode == "raw") {
    record.print_mode = PrintMode::Raw;
  } else if (*mode == "html") {
    record.print_mode = PrintMode::Html;
  } else {
    fail(why, "`print_mode` must be \"raw\" or \"html\"");
    return std::nullopt;
  }
  if (!readText(value, "default_printer", record.default_printer, why) ||
      !readBool(value, "auto_start_enabled", record.auto_start_enabled, why)) {
    return std::nullopt;
  }
  // Any non-null value is accepted as app_settings; null or an absent key keeps the record's
  // default.
  if (const Json* app = member(value, "app_settings")) record.app_settings = *app;
  if (const Json* ethernet = member(value, "ethernet_printer")) {
    auto config = decode_ethernet_printer(*ethernet, why);
    if (!config) return std::nullopt;
    record.ethernet_printer = std::move(config);
  }
  return record;
}

}  // namespace velmora::host
