#include "core-lib/src/paths/app_folder.h"

#include <system_error>

namespace tessaly::paths {
namespace fs = std::filesystem;

const edition::Edition& app_folder_edition(const fs::path& vault) {
  auto is_dir = [&](const edition::Edition& e) {
    std::error_code ec;
    return fs::is_directory(vault / std::string(e.dot_folder), ec);
  };
  const edition::Edition& own = edition::current();
  if (is_dir(own)) return own;
  for (const auto& e : edition::all()) {
    if (e.id != own.id && is_dir(e)) return e;
  }
  return own;
}

fs::path app_folder(const fs::path& vault) {
  return vault / std::string(app_folder_edition(vault).dot_folder);
}

}  // namespace tessaly::paths
