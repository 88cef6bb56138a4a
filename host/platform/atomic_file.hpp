#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::host::platform {

// Replaces the whole content of `path` so that a reader, or a restart after a crash, finds either
// the old bytes or the new ones, never a mix: a temporary file beside it, flushed to disk, renamed
// over it, then the folder flushed. The new file is readable and writable by its owner only.
// Nothing on success, else the operating system's error text.
std::optional<std::string> replace_file_contents(const std::filesystem::path& path,
                                                 std::string_view bytes);

}  // namespace velmora::host::platform
