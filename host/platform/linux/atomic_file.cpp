/*
 * Replaces a file's contents in one step. The bytes go to a hidden temporary file beside the
 * target and are flushed to disk; only then is that file renamed over the target, so a reader sees
 * the old contents or the new ones in full. The temporary file is removed when any step fails.
 */
#include "host/platform/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/platform/os_error.hpp"

namespace velmora::host::platform {
namespace {

// Loops because write may take fewer bytes than asked. An interrupted call is retried, and nothing
// returned means every byte went out.
std::optional<std::string> writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error_text(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

// Makes the rename itself durable; a folder that can't be opened or flushed (some file systems)
// leaves the file written, so this is best effort.
void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<std::string> replace_file_contents(const std::filesystem::path& path,
                                                 std::string_view bytes) {
  // A bare file name has an empty parent, so "." keeps the temporary file in the target's own
  // folder and file system, where rename can replace the target.
  const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::string temp = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return system_error_text(errno);
  auto error = writeAll(fd, bytes);
  if (!error && ::fsync(fd) != 0) error = system_error_text(errno);
  if (::close(fd) != 0 && !error) error = system_error_text(errno);
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = system_error_text(errno);
  if (error) {
    ::unlink(temp.c_str());
    return error;
  }
  syncFolder(folder);
  return std::nullopt;
}

}  // namespace velmora::host::platform
