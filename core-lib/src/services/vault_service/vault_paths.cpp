#include "core-lib/src/services/vault_service/vault_paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "core/src/error.h"

namespace tessaly::services::vault_service {

bool leads_inside(const std::filesystem::path& root, const std::filesystem::path& path) {
  std::error_code ec;
  auto r = std::filesystem::weakly_canonical(root, ec);
  if (ec) return false;
  auto p = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  return std::mismatch(r.begin(), r.end(), p.begin(), p.end()).first == r.end();
}

std::optional<std::filesystem::path> rewrite_target(const std::filesystem::path& root,
                                                    const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
  auto target = std::filesystem::weakly_canonical(path, ec);
  if (ec || !leads_inside(root, target)) return std::nullopt;
  return target;
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::filesystem::path vault_child(const std::filesystem::path& root, std::string_view rel) {
  auto refuse = [&](std::string_view why) {
    return Error(fmt::format("Refusing the vault path \"{}\": {}", rel, why));
  };
  if (rel.empty()) throw refuse("it is empty");
  if (rel.front() == '/') throw refuse("it is absolute");
  std::filesystem::path out = root;
  std::size_t start = 0;
  while (start <= rel.size()) {
    auto end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    auto part = rel.substr(start, end - start);
    if (!is_plain_name(part)) {
      throw refuse("each part must be a plain name (no \"..\", \".\", empty part or backslash)");
    }
    out /= std::string(part);
    start = end + 1;
  }
  return out;
}

}  // namespace tessaly::services::vault_service
