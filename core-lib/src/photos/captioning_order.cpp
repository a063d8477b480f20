#include "core-lib/src/photos/captioning_order.h"

#include "core-lib/src/paths/identity_folders.h"

namespace tessaly::photos {

bool captioning_order(const CaptionCandidate& a, const CaptionCandidate& b) {
  const bool a_media = paths::path_has_component(a.path, "media");
  const bool b_media = paths::path_has_component(b.path, "media");
  if (a_media != b_media) return a_media;
  return a.date > b.date;
}

}  // namespace tessaly::photos
