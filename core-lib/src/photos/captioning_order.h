// The order in which the captioning worker captions the photos it has found:
// photos of an identity's media folder first, then the newest first.
#pragma once

#include <cstdint>
#include <string>

namespace tessaly::photos {

// The date the scanner gives a photo without captured_at or md_created_at.
inline constexpr const char* kUndatedCaptionDate = "1970-01-01T00:00:00Z";

// One photo found by the captioning scanner.
struct CaptionCandidate {
  std::string path;    // the photo's asset note
  std::uint8_t tag{};  // the scanner's own mark; the order does not read it
  std::string date;    // captured_at, else md_created_at, else kUndatedCaptionDate

  bool operator==(const CaptionCandidate&) const = default;
};

// The less-than test of a stable sort: true when `a` goes before `b`. A note
// with a path component "media" (exact, lower case) goes before one
// without; otherwise the later date (compared as text) goes first, and
// equal dates keep their scan order.
bool captioning_order(const CaptionCandidate& a, const CaptionCandidate& b);

}  // namespace tessaly::photos
