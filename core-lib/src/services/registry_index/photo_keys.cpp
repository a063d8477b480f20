#include "core-lib/src/services/registry_index/photo_keys.h"

#include <openssl/evp.h>

#include <charconv>

#include "core/src/error.h"
#include "core/src/text/letter_case.h"
#include "core/src/text/white_space.h"

namespace tessaly::services::registry_index {
namespace {

std::string sha256_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr) != 1) {
    throw Error("SHA-256 digest failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0f];
  }
  return out;
}

// One side of a coordinate key: an optional single sign, then digits only.
std::optional<std::int64_t> key_number(std::string_view s) {
  std::string_view digits = s;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes a leading "-" but not a "+".
  if (s.front() == '+') s.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> synthetic_photo_uuid(std::string_view item_type,
                                                const std::optional<std::string>& source_file) {
  if (item_type != "photo" || !source_file) return std::nullopt;
  const auto trimmed = text::trim_white_space(*source_file);
  if (trimmed.empty()) return std::nullopt;
  const std::string hex = sha256_hex(trimmed);
  std::string out = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
                    hex.substr(16, 4) + "-" + hex.substr(20, 12);
  for (auto& c : out) c = text::ascii_upper(c);
  return out;
}

std::optional<std::pair<std::int64_t, std::int64_t>> parse_coordinate_key(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto lat = key_number(text.substr(0, comma));
  const auto lon = key_number(text.substr(comma + 1));
  if (!lat || !lon) return std::nullopt;
  return std::pair{*lat, *lon};
}

}  // namespace tessaly::services::registry_index
