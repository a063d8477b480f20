// Readers that turn dated text from outside sources into the engine's own
// date forms: a photo's EXIF capture date, and one line of git history.
// Both are pure apart from the seen-hash set the caller hands in, and answer
// nullopt for anything they cannot read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core-lib/src/photos/breadcrumb_entry.h"

namespace tessaly::photos {

// The git log format whose lines git_log_line_entry reads: commit hash,
// author date (strict ISO 8601), subject, author e-mail.
inline constexpr std::string_view kGitLogFormat = "%H|%aI|%s|%ae";

// A photo's capture time as RFC 3339 with its UTC offset, such as
// 2023-05-04T12:34:56+02:00 (a zero offset is +00:00, never Z).
// `datetime_text` is the EXIF form "2023:05:04 12:34:56" or the dashed form
// "2023-05-04 12:34:56", white space around it ignored; dates before 1971
// (the all-zero EXIF date among them) give nullopt. The offset is
// `offset_text` ("+02:00", "-05:30", "Z") when it reads as an RFC 3339
// offset, else `fallback_offset` (seconds east of UTC; a day or more gives
// nullopt).
std::optional<std::string> exif_datetime_rfc3339(std::string_view datetime_text,
                                                 std::optional<std::string_view> offset_text,
                                                 std::int64_t fallback_offset);

// One commit of a line in kGitLogFormat, or nullopt when the line is short
// (no subject), its hash is already in `seen`, the author's e-mail is not
// `author_filter` (exact, case-sensitive; an empty filter lets every commit
// through) or its date does not read. The hash is added to `seen` even when
// the line is dropped later, so a commit reached twice is entered once.
//
// The hash and the date are the first two pieces and the e-mail the last;
// everything between is the subject, so a subject holding "|" keeps its text.
// `seen` is the caller's; guard it when threads share one.
std::optional<BreadcrumbEntry> git_log_line_entry(std::string_view line,
                                                  const std::optional<std::string>& author_filter,
                                                  std::string_view repo_name,
                                                  std::unordered_set<std::string>& seen);

}  // namespace tessaly::photos
