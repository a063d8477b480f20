#include "core-lib/src/services/vault_service/file_io.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "core/src/log.h"

namespace tessaly::services::vault_service {

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

const std::shared_ptr<spdlog::logger>& vault_log() {
  static const auto l = log::get("tessaly::services::vault_service");
  return l;
}

}  // namespace tessaly::services::vault_service
