#include "core-lib/src/services/vault_service/texts.h"

namespace tessaly::services::vault_service {

std::optional<std::string_view> embedded_text(std::string_view path) {
  for (const auto& t : embedded_texts()) {
    if (t.path == path) return t.bytes;
  }
  return std::nullopt;
}

std::vector<std::pair<std::string_view, std::string_view>> embedded_folder(
    std::string_view prefix) {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  for (const auto& t : embedded_texts()) {
    if (t.path.size() > prefix.size() + 1 && t.path.starts_with(prefix) &&
        t.path[prefix.size()] == '/') {
      out.emplace_back(t.path.substr(prefix.size() + 1), t.bytes);
    }
  }
  return out;
}

}  // namespace tessaly::services::vault_service
