#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::host {

// Replaces the whole content of `path` so that a reader (or a restart after a crash) sees either
// the old bytes or the new ones, never a mix: a temporary file beside it, flushed to disk, renamed
// over it, then the folder flushed. The new file is readable and writable by the owner only.
// Nothing on success, else the operating system's error text.
std::optional<std::string> replace_file_contents(const std::filesystem::path& path,
                                                 std::string_view bytes);

}  // namespace velmora::host
