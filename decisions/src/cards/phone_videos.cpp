#include "decisions/src/cards/phone_videos.h"

namespace tessaly::decisions::cards {

std::string phone_video_folder(std::string_view captured) {
  constexpr std::string_view kShape = "0000-00-00";
  bool dated = captured.size() >= kShape.size();
  for (std::size_t i = 0; dated && i < kShape.size(); ++i) {
    char c = captured[i];
    dated = kShape[i] == '-' ? c == '-' : (c >= '0' && c <= '9');
  }
  return "Media/phone-videos/" + std::string(dated ? captured.substr(0, 10) : "undated");
}

std::optional<std::string> phone_video_id(std::string_view text) {
  constexpr std::string_view kPrefix = "iphone:";
  if (!text.starts_with(kPrefix) || text.size() < 8 || text.size() > 87) return std::nullopt;
  std::string_view id = text.substr(kPrefix.size());
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/';
    if (!ok) return std::nullopt;
  }
  return std::string(id);
}

std::string send_videos_label(std::uint64_t count, std::string_view device) {
  std::string name(device.empty() ? std::string_view("iPhone") : device);
  if (count == 1) return "Send the video from my " + name;
  return "Send the " + std::to_string(count) + " videos from my " + name;
}

std::string video_transcript_file_name(std::string_view file_name) {
  auto dot = file_name.rfind('.');
  return std::string(file_name.substr(0, dot)) + ".transcript.md";
}

}  // namespace tessaly::decisions::cards
