#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora::host {

// Appends "[<unix seconds>] <message>\n" to main-process.log, control characters of the message
// escaped ("\n", "\r", "\x1b") so that one event is one line. Each line opens, writes and closes
// the file; nothing here ever fails towards the caller.
void append_main_log(const std::filesystem::path& log_path, std::string_view message);

// The system's message for an error code followed by " (os error N)".
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& ec);

}  // namespace velmora::host
