#include "decisions/src/cards/answer_attachment.h"

#include "core/src/text/letters.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"

namespace tessaly::decisions::cards {
namespace {

constexpr std::size_t kMaxNameChars = 80;
constexpr std::size_t kMaxExtensionBytes = 10;

bool slug_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The byte offsets at which each character of `s` starts.
std::vector<std::size_t> char_starts(std::string_view s) {
  std::vector<std::size_t> starts;
  std::size_t i = 0;
  while (i < s.size()) {
    starts.push_back(i);
    text::decode_utf8(s, i);
  }
  return starts;
}

// The first `n` characters of `s`.
std::string_view first_chars(std::string_view s, std::size_t n) {
  auto starts = char_starts(s);
  return n >= starts.size() ? s : s.substr(0, starts[n]);
}

std::string clean_name(std::string_view name) {
  std::string out;
  std::size_t i = 0;
  while (i < name.size()) {
    std::size_t start = i;
    char32_t c = text::decode_utf8(name, i);
    if (c == '.' || c == '_' || text::is_letter_or_digit(c)) {
      out.append(name, start, i - start);
    } else if (out.empty() || out.back() != '-') {
      out += '-';
    }
  }
  std::size_t begin = out.find_first_not_of("-.");
  if (begin == std::string::npos) return "file";
  std::size_t end = out.find_last_not_of("-.");
  return out.substr(begin, end - begin + 1);
}

}  // namespace

std::optional<std::string> attachment_folder(std::string_view card_slug) {
  std::string_view slug = text::trim_white_space(card_slug);
  if (slug == kSteerSlug) return "attachments/steers";
  // A card identifier ("q-20260301-rent") is such a word too.
  if (slug.empty()) return std::nullopt;
  for (char c : slug) {
    if (!slug_char(c)) return std::nullopt;
  }
  return "attachments/" + std::string(slug);
}

std::optional<std::string> attachment_refusal(std::string_view display_name, std::uint64_t size,
                                              const i18n::Locale& locale) {
  if (size == 0) {
    return i18n::i18n_lookup("app", "attach_empty", {{"name", std::string(display_name)}}, locale);
  }
  if (size > kAttachmentLimitBytes) {
    return i18n::i18n_lookup("app", "attach_too_large",
                             {{"name", std::string(display_name)}, {"limit", "25"}}, locale);
  }
  return std::nullopt;
}

std::string attachment_file_name(std::string_view source_path, std::string_view prefix) {
  auto cut = source_path.find_last_of("/\\");
  std::string_view last = cut == std::string_view::npos ? source_path : source_path.substr(cut + 1);
  std::string name = clean_name(text::trim_white_space(last));
  if (char_starts(name).size() > kMaxNameChars) {
    auto dot = name.rfind('.');
    if (dot != std::string::npos && name.size() - dot <= kMaxExtensionBytes) {
      std::string_view ext = std::string_view(name).substr(dot);
      std::size_t keep = kMaxNameChars - char_starts(ext).size();
      name =
          std::string(first_chars(std::string_view(name).substr(0, dot), keep)) + std::string(ext);
    } else {
      name = std::string(first_chars(name, kMaxNameChars));
    }
  }
  return std::string(prefix) + "-" + name;
}

std::string answer_with_attachments(std::string_view answer,
                                    const std::vector<std::string>& attachments,
                                    const i18n::Locale& locale) {
  std::string_view trimmed = text::trim_white_space(answer);
  std::string list;
  for (const auto& a : attachments) {
    std::string_view item = text::trim_white_space(a);
    if (item.empty() || trimmed.find(a) != std::string_view::npos) continue;
    if (!list.empty()) list += '\n';
    list += "- ";
    list += item;
  }
  if (list.empty()) return std::string(trimmed);
  std::string label = i18n::i18n_lookup("app", "attached_label", {}, locale);
  std::string out;
  if (!trimmed.empty()) {
    out.append(trimmed);
    out += "\n\n";
  }
  out += label + ":\n" + list;
  return out;
}

}  // namespace tessaly::decisions::cards
