// The texts the vault service writes into vaults (instruction-file
// templates, skills and their extra files). They live as ordinary files in
// texts/ beside this header and are compiled in at build time
// (cmake/EmbedTexts.cmake), so each build carries its own copies.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly::services::vault_service {

struct EmbeddedText {
  std::string_view path;   // relative to texts/, "/"-separated
  std::string_view bytes;  // the file's content, byte for byte
};

// Every embedded text, sorted by path. Defined by the generated table.
std::span<const EmbeddedText> embedded_texts();

// The text at `path`, or none.
std::optional<std::string_view> embedded_text(std::string_view path);

// The texts below the folder `prefix` (without a trailing "/"), as pairs of
// the path below that folder and the text, sorted by path.
std::vector<std::pair<std::string_view, std::string_view>> embedded_folder(std::string_view prefix);

}  // namespace tessaly::services::vault_service
