// Small pure readers of photo facts: the people tagged in a photo's XMP
// packet, and a UTC offset text such as EXIF's OffsetTimeOriginal. Neither
// touches the file system or fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::photos {

// The most of a photo searched for the end of an XMP packet that lacks one.
inline constexpr std::size_t kMaxXmpPacketBytes = 512 * 1024;

// The names tagged in the XMP packet of a photo file's bytes: the values of
// "mwg-rs:Name" (region names), then the new ones of
// "MPReg:PersonDisplayName", each in document order, trimmed, with &amp;,
// &apos; and &quot; decoded, without repeats. Attribute (Name="...") and
// element (<Name>...</Name>) forms count. Bytes without "<x:xmpmeta" give
// no names.
std::vector<std::string> xmp_person_names(std::string_view bytes);

// An offset of the form sign, hours, colon, minutes ("+02:00", "-05:30",
// "+2:5") in seconds east of UTC; nullopt for anything else ("Z", "+0200",
// "+02:00:00", empty) and on overflow. Hours and minutes are not
// range-checked.
std::optional<std::int64_t> parse_utc_offset(std::string_view text);

}  // namespace tessaly::photos
