// A table of towns with a one-degree grid index, answering "which town lies
// nearest this coordinate, within 30 km". Built once, then only read: any
// number of threads may look up at once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core-lib/src/geocoder/geocode_result.h"

namespace tessaly::geocoder {

// A place is answered only when its town lies at most this far away.
inline constexpr double kMaxTownDistanceKm = 30.0;

// The texts are views into the text store of the TownTable that holds the
// town, valid as long as that table lives.
struct Town {
  std::string_view name;
  std::string_view region;        // first-level administrative region; may be empty
  std::string_view country_code;  // ISO 3166-1 alpha-2, as the table writes it
  double latitude = 0;
  double longitude = 0;
};

// Great-circle distance in kilometres (haversine, Earth diameter 12,742 km).
double haversine_km(double lat1, double lon1, double lat2, double lon2);

// Movable, not copyable (its towns point into its own text store).
class TownTable {
 public:
  TownTable() = default;

  // Reads lines of five tab-separated fields: latitude, longitude, name,
  // region, country code (more fields are ignored). Lines with fewer fields,
  // or whose coordinates are not numbers on the globe, are skipped.
  static TownTable from_tsv(std::string_view text);

  // Decompresses one gzip member and reads its text. A damaged or truncated
  // member gives the towns that decompressed before the damage.
  static TownTable from_gzip(std::span<const unsigned char> bytes);

  const std::vector<Town>& towns() const { return towns_; }
  std::size_t cell_count() const { return cells_.size(); }

  // The nearest town within kMaxTownDistanceKm, or nullptr. Among towns at
  // the same distance the first found wins: cells from south to north, each
  // row from west to east of the query, and table order within a cell.
  // An invalid coordinate (not finite, latitude beyond a pole) finds nothing;
  // a longitude outside -180..180 is taken modulo 360.
  const Town* nearest(double latitude, double longitude) const;

  // nearest() as a GeocodeResult: town, country display name and region
  // (absent when empty); every member absent when nothing is near.
  GeocodeResult reverse_geocode(double latitude, double longitude) const;

 private:
  struct Cell {
    std::int32_t lat;
    std::int32_t lon;
    bool operator==(const Cell&) const = default;
  };
  struct CellHash {
    std::size_t operator()(const Cell& c) const;
  };
  static Cell cell_of(double latitude, double longitude);
  void add(Town town);
  std::string_view keep(std::string_view text);

  // The towns' texts, one after another; sized once, so views stay valid.
  std::unique_ptr<char[]> text_;
  std::size_t text_used_ = 0;
  std::vector<Town> towns_;
  std::unordered_map<Cell, std::vector<std::uint32_t>, CellHash> cells_;  // indices in table order
};

}  // namespace tessaly::geocoder
