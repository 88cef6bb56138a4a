#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velmora::runtime {

// The terminal's console: a fixed English text ("Payment error:", "[bot]") followed by the error.
// It goes to standard error; tests can watch it.
void consoleError(std::string_view text, std::string_view detail = {});
void consoleWarn(std::string_view text, std::string_view detail = {});
void consoleInfo(std::string_view text, std::string_view detail = {});

using ConsoleSink = std::function<void(std::string_view level, const std::string& line)>;
// Replaces where console lines go (nullptr restores standard error). Returns the previous sink.
ConsoleSink setConsoleSink(ConsoleSink sink);

}  // namespace velmora::runtime
