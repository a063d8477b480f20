// Fuzzes the JSON record reader through the configuration record: any text
// either reads or fails with an error, and whatever reads is written, read
// back and written again identically. The record's credentials go through
// protection, so the key file lives in a scratch folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>

#include "core/src/models/config/app_config.h"
#include "core/src/serial/errors.h"
#include "platform/src/credentials.h"

namespace config = tessaly::models::config;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Protected texts carry a fresh nonce each time; compare without them.
std::string masked(const std::string& text) {
  static const std::regex protected_text("protected:v1:[A-Za-z0-9+/=]*");
  return std::regex_replace(text, protected_text, "P");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  auto dir = std::filesystem::temp_directory_path() / "tessaly-config-fuzz";
  std::filesystem::create_directories(dir);
  tessaly::platform::set_key_file_for_testing(dir / "key");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  config::AppConfig first;
  try {
    first = config::parse_app_config(text);
  } catch (const tessaly::serial::SerialError&) {
    return 0;
  }
  std::string written = config::serialize_app_config(first);
  config::AppConfig second = config::parse_app_config(written);
  check(masked(config::serialize_app_config(second)) == masked(written));
  return 0;
}
