// Answer attachments: files the person attaches to a card's answer or to a
// steer. These rules decide what must be the same wherever attachments are
// handled: the folder of a card's attachments, the stored file's name, which
// files are refused and why, and how an answer lists its attachments. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decisions/src/i18n/lookup.h"

namespace tessaly::decisions::cards {

// The slug of a steer (a message that steers the agents' work).
inline constexpr std::string_view kSteerSlug = "_steer";
// The largest file that may be attached: 25 MiB.
inline constexpr std::uint64_t kAttachmentLimitBytes = 26'214'400;

// "attachments/steers" for a steer, "attachments/<slug>" for a card. The slug
// comes from outside, so only a card identifier or a word of [a-z0-9_-]
// (after trimming) is accepted; anything else (a path, "..", an empty slug)
// gives none, and no attachment can leave the attachments folder.
std::optional<std::string> attachment_folder(std::string_view card_slug);

// None when the file may be attached; otherwise why not, in the person's
// language (an empty file, or one over the limit).
std::optional<std::string> attachment_refusal(std::string_view display_name, std::uint64_t size,
                                              const i18n::Locale& locale);

// "<prefix>-<cleaned name>": the source's last path component with anything
// but letters, digits, "." and "_" made one "-", at most 80 characters
// (keeping a short extension), "file" when nothing is left.
std::string attachment_file_name(std::string_view source_path, std::string_view prefix);

// The trimmed answer followed by the list of attachments it does not already
// name, under the "Attached" label.
std::string answer_with_attachments(std::string_view answer,
                                    const std::vector<std::string>& attachments,
                                    const i18n::Locale& locale);

}  // namespace tessaly::decisions::cards
