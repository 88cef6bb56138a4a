/*
 * Seals and opens secrets with libsodium's XChaCha20-Poly1305 secret box under a per-user key
 * file. protect loads the key, creating it only when the file does not exist, and returns base64
 * of the nonce followed by the MAC and ciphertext. unprotect decodes the text, splits off the
 * nonce and opens the rest with the same key, and it never creates a key. Key bytes live in a Key
 * that wipes them on every exit.
 */
#include "host/platform/linux/secret_box_protection.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "host/platform/known_folders.hpp"
#include "host/platform/os_error.hpp"

namespace velmora::host::platform {
namespace {

constexpr std::size_t kKeyBytes = crypto_secretbox_xchacha20poly1305_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_secretbox_xchacha20poly1305_NONCEBYTES;
constexpr std::size_t kMacBytes = crypto_secretbox_xchacha20poly1305_MACBYTES;
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

using Result = DataProtection::Result;

Result failure(std::string why) {
  return {false, std::move(why)};
}

// Wiped when it goes out of scope, whichever way.
struct Key {
  std::array<unsigned char, kKeyBytes> bytes{};
  ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

bool sodiumReady() {
  // A static local, so sodium_init runs once on first use and its outcome is reused by every later
  // call.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string octal(mode_t mode) {
  char buf[8];
  // Keeps the permission bits only, as four octal digits: a mode of 0100644 prints "0644".
  std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
  return buf;
}

// Reads the key from an open file after checking that it is fit to hold one.
std::optional<std::string> readKey(int fd, const std::filesystem::path& path, Key& key) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return "Unable to read key file " + path.string() + ": " + system_error_text(errno);
  if (!S_ISREG(st.st_mode)) return "Key file " + path.string() + " is not a regular file.";
  if (st.st_uid != ::geteuid()) return "Key file " + path.string() + " belongs to another user.";
  // Any group or other permission bit is refused, even read-only: mode 0640 fails.
  if ((st.st_mode & 077) != 0) {
    return "Key file " + path.string() + " is open to other users (mode " + octal(st.st_mode) +
           "); it must be readable by its owner only (0600).";
  }
  // The size is checked before reading, so the loop below can expect exactly kKeyBytes.
  if (st.st_size != static_cast<off_t>(kKeyBytes)) {
    return "Key file " + path.string() + " has the wrong size (" + std::to_string(st.st_size) +
           " bytes, expected " + std::to_string(kKeyBytes) + ").";
  }
  std::size_t got = 0;
  while (got < kKeyBytes) {
    const ssize_t n = ::read(fd, key.bytes.data() + got, kKeyBytes - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file before kKeyBytes gives no errno, so it is reported as EIO.
    if (n <= 0) {
      const int code = n < 0 ? errno : EIO;
      return "Unable to read key file " + path.string() + ": " + system_error_text(code);
    }
    got += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

std::optional<std::string> loadKey(const std::filesystem::path& path, Key& key, bool& missing) {
  // O_NOFOLLOW makes open fail on a symbolic link, so the checks in readKey apply to the key file
  // itself.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Only ENOENT counts as missing, which lets protect create a key; any other open error is
    // returned as is.
    missing = errno == ENOENT;
    return "Unable to open key file " + path.string() + ": " + system_error_text(errno);
  }
  auto error = readKey(fd, path, key);
  ::close(fd);
  return error;
}

std::optional<std::string> createFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  // The parents get default permissions; only the last folder, which holds the key, is made 0700
  // below, and an existing one is left as it is.
  std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec) return "Unable to create key folder " + folder.string() + ": " + system_error_text(ec.value());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return "Unable to create key folder " + folder.string() + ": " + system_error_text(errno);
  }
  return std::nullopt;
}

// A new random key, published with link() so that two processes starting together end up with
// the same key: the one that loses the race reads the winner's.
std::optional<std::string> createKey(const std::filesystem::path& path, Key& key) {
  if (auto error = createFolder(path.parent_path())) return error;
  std::string temp = path.string() + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    return "Unable to create key file " + path.string() + ": " + system_error_text(errno);
  }
  randombytes_buf(key.bytes.data(), key.bytes.size());
  const bool written =
      ::write(fd, key.bytes.data(), kKeyBytes) == static_cast<ssize_t>(kKeyBytes) &&
      ::fsync(fd) == 0;
  // Saved before close, which may overwrite errno.
  const int writeErrno = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    return "Unable to write key file " + path.string() + ": " + system_error_text(writeErrno);
  }
  // Unlike rename, link fails with EEXIST rather than replace a file, so a key made by another
  // process is never overwritten. The temporary name is dropped either way, and the key stays
  // reachable under path.
  const int linked = ::link(temp.c_str(), path.c_str());
  const int linkErrno = errno;
  ::unlink(temp.c_str());
  if (linked == 0) return std::nullopt;
  if (linkErrno != EEXIST) {
    return "Unable to create key file " + path.string() + ": " + system_error_text(linkErrno);
  }
  bool missing = false;
  // The race was lost: the key made here is replaced in key by the file's own.
  return loadKey(path, key, missing);
}

}  // namespace

SecretBoxProtection::SecretBoxProtection(std::optional<std::filesystem::path> keyFile)
    : keyFile_(std::move(keyFile)) {}

std::optional<std::filesystem::path> SecretBoxProtection::default_key_file(
    const std::string& appIdentifier) {
  auto folder = roaming_app_data();
  if (!folder) return std::nullopt;
  return *folder / appIdentifier / "secret.key";
}

Result SecretBoxProtection::protect(std::string_view plain) const {
  if (!sodiumReady()) return failure("The cryptography library could not be initialised.");
  if (!keyFile_) return failure("No configuration folder to keep the key file in.");
  Key key;
  bool missing = false;
  auto error = loadKey(*keyFile_, key, missing);
  // Only a missing file leads to a new key; a file that exists but fails a check stays an error
  // and is never replaced.
  if (error && missing) error = createKey(*keyFile_, key);
  if (error) return failure(*error);

  // For a 5-byte secret: 24 nonce bytes, 16 MAC bytes and 5 ciphertext bytes, 45 in all.
  std::vector<unsigned char> box(kNonceBytes + kMacBytes + plain.size());
  randombytes_buf(box.data(), kNonceBytes);
  crypto_secretbox_xchacha20poly1305_easy(box.data() + kNonceBytes,
                                          reinterpret_cast<const unsigned char*>(plain.data()),
                                          plain.size(), box.data(), key.bytes.data());
  // ENCODED_LEN counts the terminating NUL: 45 bytes give 60 characters plus 1.
  std::string text(sodium_base64_ENCODED_LEN(box.size(), kBase64), '\0');
  sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), kBase64);
  text.resize(text.size() - 1);  // the terminating NUL
  return {true, std::move(text)};
}

Result SecretBoxProtection::unprotect(std::string_view sealed) const {
  if (!sodiumReady()) return failure("The cryptography library could not be initialised.");
  if (!keyFile_) return failure("No configuration folder to keep the key file in.");
  // Decoded data is never longer than its text, so sealed.size() is room enough; the length check
  // then rejects text too short for a nonce and a MAC.
  std::vector<unsigned char> box(sealed.size());
  std::size_t length = 0;
  if (sodium_base642bin(box.data(), box.size(), sealed.data(), sealed.size(), nullptr, &length,
                        nullptr, kBase64) != 0 ||
      length < kNonceBytes + kMacBytes) {
    return failure("The sealed text is damaged.");
  }
  Key key;
  bool missing = false;
  // Unlike protect, a missing key file is an error here, since a new key could not open anything.
  if (auto error = loadKey(*keyFile_, key, missing)) return failure(*error);
  std::string plain(length - kNonceBytes - kMacBytes, '\0');
  // A changed byte or another user's key fails the MAC check, and failure is returned instead of
  // plain.
  if (crypto_secretbox_xchacha20poly1305_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                                   box.data() + kNonceBytes, length - kNonceBytes,
                                                   box.data(), key.bytes.data()) != 0) {
    return failure("The sealed text does not open with this user's key.");
  }
  return {true, std::move(plain)};
}

std::unique_ptr<DataProtection> user_data_protection(const std::string& appIdentifier) {
  return std::make_unique<SecretBoxProtection>(
      SecretBoxProtection::default_key_file(appIdentifier));
}

}  // namespace velmora::host::platform
