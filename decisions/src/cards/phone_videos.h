// Naming rules shared by the services that receive videos from the person's
// phone: the dated vault folder of a video, the phone-side identifier a
// request may carry, the send button's label and the transcript note's name.
// Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::decisions::cards {

// "Media/phone-videos/YYYY-MM-DD" from a capture date text (only the shape
// of its first ten characters is checked), else "Media/phone-videos/undated".
std::string phone_video_folder(std::string_view captured);

// The identifier after "iphone:" (1 to 80 ASCII letters, digits, "-", "/");
// none for anything else.
std::optional<std::string> phone_video_id(std::string_view text);

// "Send the video from my iPhone", "Send the 3 videos from my Pixel".
std::string send_videos_label(std::uint64_t count, std::string_view device);

// "clip.mov" -> "clip.transcript.md"; only the last extension goes.
std::string video_transcript_file_name(std::string_view file_name);

}  // namespace tessaly::decisions::cards
