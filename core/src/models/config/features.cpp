#include "core/src/models/config/features.h"

#include <algorithm>

#include "core/src/edition.h"

namespace tessaly::models::config {

namespace {

bool selected(const AppConfig& c, std::string_view id) {
  return std::find(c.selected_assets.begin(), c.selected_assets.end(), id) !=
         c.selected_assets.end();
}

}  // namespace

AppFeatures features_for_edition(const AppConfig& config, std::string_view id) {
  AppFeatures f;
  if (config.features) {
    f = *config.features;
  } else if (id == "brevant") {
    f.capture_photos = f.transcribe_audio = f.claude_code = true;
  } else if (id == "ostrel" || id == "pennrow" || id == "tallowin" || id == "corvath" ||
             id == "zembrel") {
    f.transcribe_audio = f.claude_code = true;
  } else {
    f.capture_voice_memos = f.transcribe_audio = selected(config, "voicememos");
    f.capture_photos = f.capture_videos = f.caption_photos = selected(config, "photos");
    f.capture_time_logs = selected(config, "timetracking");
    f.capture_breadcrumbs = selected(config, "breadcrumbs");
    f.generate_rollups = id != "quillon";
    f.time_reporting = config.time_rollups_enabled;
    f.claude_code = true;
  }
  // What an edition cannot do stays off, whatever is stored.
  if (id == "quillon") {
    f.capture_photos = f.capture_videos = f.capture_time_logs = f.caption_photos = false;
    f.generate_rollups = f.time_reporting = false;
  } else if (id == "tallowin" || id == "corvath" || id == "zembrel") {
    f.capture_photos = f.capture_videos = f.caption_photos = false;
  }
  return f;
}

AppFeatures app_features(const AppConfig& config) {
  return features_for_edition(config, edition::current().id);
}

bool is_edition_config_dir_name(const std::filesystem::path& path) {
  auto name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return false;
  for (const auto& e : edition::all()) {
    if (e.dot_folder == name) return true;
  }
  return false;
}

}  // namespace tessaly::models::config
