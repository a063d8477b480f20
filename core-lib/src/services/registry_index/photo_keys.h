// Two small keys the index shares with its neighbours: the identifier a
// photo gets from its source file when its note names none, and the text
// form of a coordinate key (latitude and longitude times 1000, as whole
// numbers) read back into its two numbers. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessaly::services::registry_index {

// For item type "photo" (exactly) and a source that is not blank once
// Unicode white space is trimmed from both ends: the first 32 hex digits of
// the SHA-256 of the trimmed text, grouped 8-4-4-4-12 with "-", upper case
// (the layout of a UUID, no version or variant bits). The same source text
// always gives the same identifier. None otherwise.
std::optional<std::string> synthetic_photo_uuid(std::string_view item_type,
                                                const std::optional<std::string>& source_file);

// "12345,-67890" as (12345, -67890): two signed decimal integers split at
// the first comma, each an optional single "+" or "-" and one or more
// digits, fitting in 64 bits. None for anything else (white space, a second
// comma, an empty side, a lone sign, a number too large).
std::optional<std::pair<std::int64_t, std::int64_t>> parse_coordinate_key(std::string_view text);

}  // namespace tessaly::services::registry_index
