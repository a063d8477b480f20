#include "core-lib/src/photos/photo_facts.h"

#include <algorithm>
#include <charconv>

#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"

namespace tessaly::photos {
namespace {

using text::trim_white_space;

constexpr std::string_view kOpen = "<x:xmpmeta";
constexpr std::string_view kClose = "</x:xmpmeta>";
constexpr std::string_view kNameTags[] = {"mwg-rs:Name", "MPReg:PersonDisplayName"};

// The three references XMP writers use in names; others stay as written.
// One pass, so "&amp;quot;" becomes "&quot;", not a double quote.
std::string decode_entities(std::string_view s) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    bool decoded = false;
    if (s[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        if (s.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size();
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += s[i++];
  }
  return out;
}

// The value that follows one occurrence of a tag, if the tag is used as an
// attribute (tag="value") or an element (tag>value<).
std::optional<std::string_view> value_after(std::string_view text, std::size_t after_tag) {
  const std::string_view rest = text.substr(after_tag);
  if (rest.size() >= 2 && rest[0] == '=' && rest[1] == '"') {
    const std::string_view v = rest.substr(2);
    return v.substr(0, v.find('"'));
  }
  if (!rest.empty() && rest[0] == '>') {
    const std::string_view v = rest.substr(1);
    return v.substr(0, v.find('<'));
  }
  return std::nullopt;
}

// A decimal signed 64-bit number that may carry its own sign; nothing else.
std::optional<std::int64_t> parse_i64(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const std::size_t digits_at = !s.empty() && s.front() == '-' ? 1 : 0;
  if (s.size() <= digits_at || s[digits_at] < '0' || s[digits_at] > '9') return std::nullopt;
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::vector<std::string> xmp_person_names(std::string_view bytes) {
  std::vector<std::string> names;
  if (bytes.size() < kOpen.size()) return names;
  const std::size_t start = bytes.find(kOpen);
  if (start == std::string_view::npos) return names;
  const std::size_t end = bytes.find(kClose, start);
  const std::size_t length = end != std::string_view::npos
                                 ? end - start
                                 : std::min(kMaxXmpPacketBytes, bytes.size() - start);
  const std::string text = text::lossy_utf8(bytes.substr(start, length));

  for (const std::string_view tag : kNameTags) {
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at)) {
      at += tag.size();
      const auto raw = value_after(text, at);
      if (!raw) continue;
      const std::string_view trimmed = trim_white_space(*raw);
      if (trimmed.empty()) continue;
      std::string name = decode_entities(trimmed);
      if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(std::move(name));
      }
    }
  }
  return names;
}

std::optional<std::int64_t> parse_utc_offset(std::string_view text) {
  const std::string_view s = trim_white_space(text);
  if (s.empty() || (s.front() != '+' && s.front() != '-')) return std::nullopt;
  const std::int64_t sign = s.front() == '+' ? 1 : -1;
  const std::string_view rest = s.substr(1);
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto hours = parse_i64(rest.substr(0, colon));
  const auto minutes = parse_i64(rest.substr(colon + 1));
  if (!hours || !minutes) return std::nullopt;

  std::int64_t h = 0, m = 0, sum = 0, signed_sum = 0;
  if (__builtin_mul_overflow(*hours, 3600, &h) || __builtin_mul_overflow(*minutes, 60, &m) ||
      __builtin_add_overflow(h, m, &sum) || __builtin_mul_overflow(sign, sum, &signed_sum)) {
    return std::nullopt;
  }
  return signed_sum;
}

}  // namespace tessaly::photos
