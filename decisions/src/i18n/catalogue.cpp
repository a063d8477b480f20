#include "decisions/src/i18n/catalogue.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/src/error.h"

namespace tessaly::decisions::i18n {

const MessageTable* Catalogue::table(std::string_view locale, std::string_view ns) const {
  auto it = tables_.find(PairView{locale, ns});
  return it == tables_.end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string, std::string>> Catalogue::pairs() const {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(tables_.size());
  for (const auto& [key, _] : tables_) out.push_back(key);
  return out;
}

std::vector<std::string> Catalogue::locales_with(std::string_view ns) const {
  std::vector<std::string> out;
  for (const auto& [key, _] : tables_) {
    if (key.second == ns) out.push_back(key.first);
  }
  return out;
}

void Catalogue::insert(std::string locale, std::string ns, MessageTable table) {
  tables_.insert_or_assign({std::move(locale), std::move(ns)}, std::move(table));
}

namespace {

// The error text of a file that is not a flat object of strings, or empty.
std::string read_table(std::string_view text, MessageTable& out) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    return e.what();
  }
  if (!doc.is_object()) return fmt::format("expected an object, found {}", doc.type_name());
  out.reserve(doc.size());
  for (auto& [key, value] : doc.items()) {
    if (!value.is_string()) {
      return fmt::format("the value of \"{}\" is {}, not a string", key, value.type_name());
    }
    out.emplace(key, value.get<std::string>());
  }
  return {};
}

}  // namespace

std::variant<Catalogue, std::string> build_catalogue(std::span<const MessageFile> files) {
  Catalogue catalogue;
  for (const auto& file : files) {
    MessageTable table;
    if (auto error = read_table(file.json_text, table); !error.empty()) {
      return fmt::format("data/messages/{}/{}.json is not a flat string map: {}", file.locale,
                         file.ns, error);
    }
    catalogue.insert(std::string(file.locale), std::string(file.ns), std::move(table));
  }
  return catalogue;
}

Catalogue checked_catalogue(std::span<const MessageFile> files) {
  auto built = build_catalogue(files);
  if (auto* error = std::get_if<std::string>(&built)) {
    throw Error(
        "The message catalogue compiled into this program is faulty; fix the file and "
        "rebuild",
        Error(std::move(*error)));
  }
  return std::get<Catalogue>(std::move(built));
}

const Catalogue& message_catalogue() {
  // A function-local static is built once; concurrent first callers wait,
  // and a build that throws is tried again by the next caller.
  static const Catalogue catalogue = checked_catalogue(message_files());
  return catalogue;
}

}  // namespace tessaly::decisions::i18n
