#include "core-lib/src/services/config_service/media_folders.h"

#include <algorithm>
#include <system_error>

namespace tessaly::services::config_service {

namespace fs = std::filesystem;

namespace {

bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

}  // namespace

std::vector<std::string> default_media_folders(const std::optional<fs::path>& home) {
  std::vector<std::string> out;
  if (!home) return out;
  const fs::path pictures = *home / "Pictures";
  const fs::path documents = *home / "Documents";
  if (is_folder(pictures)) {
    bool any = false;
    for (const char* sub : {"iCloud Photos/Photos", "iCloud Photos/Downloads", "Camera Roll"}) {
      if (is_folder(pictures / sub)) {
        out.push_back((pictures / sub).string());
        any = true;
      }
    }
    if (any) {
      if (is_folder(pictures / "Screenshots")) out.push_back((pictures / "Screenshots").string());
    } else {
      out.push_back(pictures.string());
    }
  }
  for (const char* sub : {"Sound recordings", "Sound Recordings"}) {
    if (is_folder(documents / sub)) {
      out.push_back((documents / sub).string());
      break;
    }
  }
  return out;
}

std::vector<std::string> effective_media_folders(
    const std::optional<std::vector<std::string>>& configured,
    const std::optional<fs::path>& home) {
  std::vector<std::string> out = configured ? *configured : default_media_folders(home);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace tessaly::services::config_service
