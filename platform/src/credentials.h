// Protection of stored credentials (tokens in configuration files), standing
// in for the Windows per-user data protection service.
//
// A protected value is "protected:v1:" followed by base64 of
// nonce (12 bytes) || ciphertext || tag (16 bytes), sealed with AES-256-GCM
// under a per-user key: 32 random bytes in a key file of mode 0600, by default
// <local_app_data_dir>/tessaly/credential.key, made on first use. Processes
// that race to make it all end up using the same key.
//
// All functions are thread-safe. Keys are cached per key-file path for the
// life of the process. Nothing here logs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::platform {

// The marker every protected value starts with.
inline constexpr std::string_view kProtectedMarker = "protected:v1:";

// Seals `clear` under the user's key. Any text is sealed, one that itself
// starts with the marker too, and unprotect() opens exactly that one layer
// back. Throws std::system_error or std::runtime_error when the key cannot be
// read or made.
std::string protect(std::string_view clear);

// Whether `text` carries the protection marker.
bool is_protected(std::string_view text);

// The clear value of `text`. Text without the marker is not protected (older
// files held credentials in the clear) and comes back unchanged. Text with the
// marker that does not open under the user's key (another user's or
// machine's key, damaged, cut short) gives nullopt; it may also be a clear
// text from an older file that happens to start with the marker, which cannot
// be told apart, so callers should keep such a text rather than drop it.
// Throws only when the key file itself cannot be read or made.
std::optional<std::string> unprotect(std::string_view text);

// Uses `path` as the key file from now on (nullopt: back to the default) and
// forgets every cached key, so the next use reads the file again. Tests only.
void set_key_file_for_testing(std::optional<std::filesystem::path> path);

}  // namespace tessaly::platform
