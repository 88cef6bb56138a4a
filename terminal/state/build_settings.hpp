#pragma once

namespace velmora::state {

// Fixed when the terminal is built, never stored.
inline constexpr const char* PRODUCT_TITLE = "velmora POS";
inline constexpr const char* LOGIN_TAGLINE = "Systeme de caisse intelligent";
// The version shown under the login keypad ("v1.0.0 • velmora POS"); the host reports its own.
inline constexpr const char* DISPLAY_VERSION = "1.0.0";

}  // namespace velmora::state
