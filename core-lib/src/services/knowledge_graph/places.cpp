#include "core-lib/src/services/knowledge_graph/places.h"

#include <system_error>

#include "core-lib/src/services/vault_notes/note_files.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/quote.h"
#include "core/src/serial/yaml.h"

namespace tessaly::services::knowledge_graph {
namespace {

auto logger() {
  return log::get("tessaly::services::knowledge_graph");
}

}  // namespace

const serial::Schema<PlaceEntry>& serial_schema(const PlaceEntry*) {
  using R = PlaceEntry;
  static const serial::Schema<R> s("PlaceEntry", [](auto& s) {
    s.field("name", &R::name).required();
    s.field("latitude", &R::latitude).required();
    s.field("longitude", &R::longitude).required();
    s.field("radius_meters", &R::radius_meters).default_to([] { return 200.0; });
    s.field("aliases", &R::aliases);
    s.field("active_from", &R::active_from);
    s.field("active_until", &R::active_until);
  });
  return s;
}

PlaceEntry parse_place_note(std::string_view text) {
  if (!text.starts_with("---")) throw Error("No frontmatter found");
  const std::string_view rest = text.substr(3);
  const auto close = rest.find("---");
  if (close == std::string_view::npos) throw Error("No closing frontmatter delimiter");
  PlaceEntry place;
  try {
    place = serial::read_yaml<PlaceEntry>(rest.substr(0, close));
  } catch (const std::exception& e) {
    throw Error(e.what());
  }
  if (place.name.empty()) throw Error("Place name is empty");
  return place;
}

std::vector<PlaceEntry> load_places(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  const fs::path dir = root / "life" / "places";
  std::error_code ec;
  // A folder whose metadata cannot be read is taken for one not made yet.
  if (const auto st = fs::status(dir, ec); ec) return {};
  fs::directory_iterator it(dir, ec);
  if (ec) throw Error(ec.message());

  std::vector<PlaceEntry> places;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) throw Error(ec.message());
    const fs::path& path = it->path();
    if (path.extension() != ".md") continue;
    try {
      auto note = vault_notes::read_note_text(path);
      if (!note.text) throw Error(note.error);
      PlaceEntry place = parse_place_note(*note.text);
      logger()->debug("Loaded place: {} ({}, {})", place.name, place.latitude, place.longitude);
      places.push_back(std::move(place));
    } catch (const std::exception& e) {
      logger()->warn("Failed to parse place file {}: {}", quoted_form(path), e.what());
    }
  }
  if (ec) throw Error(ec.message());
  logger()->info("Loaded {} semantic places from {}", places.size(), quoted_form(dir));
  return places;
}

}  // namespace tessaly::services::knowledge_graph
