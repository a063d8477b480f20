#include "core-lib/src/geocoder/town_table.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <unordered_set>

#include "core-lib/src/geocoder/country_names.h"

namespace tessaly::geocoder {
namespace {

constexpr double kEarthDiameterKm = 12742.0;
// No point farther than this in latitude lies within the search radius (a
// great circle is never shorter than the meridian arc between the two
// latitudes); the margin keeps rounding from ever dropping a town.
const double kLatitudeReach =
    kMaxTownDistanceKm / (std::numbers::pi * kEarthDiameterKm / 360.0) * (1 + 1e-6);
constexpr int kMaxLongitudeReach = 20;
// A search that would need more cells than the cap covers a polar cap: it
// looks at every longitude, since the 30 km circle may reach over the pole.
constexpr int kWholeRow = 180;

double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

// Callers pass degrees on the globe, so the floor always fits.
std::int32_t floor_i32(double degrees) {
  return static_cast<std::int32_t>(std::floor(degrees));
}

// A cell longitude folded once into -180..179, so the cells either side of
// the antimeridian are neighbours.
std::int32_t wrap_cell_longitude(std::int32_t lon) {
  if (lon >= 180) return lon - 360;
  if (lon < -180) return lon + 360;
  return lon;
}

std::optional<double> parse_degrees(std::string_view text) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// How many cells east and west a search must reach at this latitude for
// the cells to span the search radius: 1 at the equator, 2 at 60 degrees,
// up to 20 near 87 degrees; closer to a pole, the whole row (kWholeRow).
int longitude_reach(double latitude) {
  const double c = std::abs(std::cos(radians(latitude)));
  if (c <= 1.0 / kMaxLongitudeReach) return kWholeRow;
  return std::min(static_cast<int>(std::ceil(1.0 / c)), kMaxLongitudeReach);
}

}  // namespace

double haversine_km(double lat1, double lon1, double lat2, double lon2) {
  const double p1 = radians(lat1), p2 = radians(lat2);
  // Differences are taken in degrees first, so points mirrored about the
  // query give bit-identical distances and ties stay ties.
  const double dp = radians(lat2 - lat1), dl = radians(lon2 - lon1);
  const double h = std::sin(dp / 2) * std::sin(dp / 2) +
                   std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  // Rounding can push h a hair past 1 for antipodal points; asin would give NaN.
  return kEarthDiameterKm * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

std::size_t TownTable::CellHash::operator()(const Cell& c) const {
  const auto lat = static_cast<std::uint32_t>(c.lat), lon = static_cast<std::uint32_t>(c.lon);
  return std::hash<std::uint64_t>()((std::uint64_t{lat} << 32) | lon);
}

TownTable::Cell TownTable::cell_of(double latitude, double longitude) {
  return Cell{floor_i32(latitude), wrap_cell_longitude(floor_i32(longitude))};
}

void TownTable::add(Town town) {
  const auto index = static_cast<std::uint32_t>(towns_.size());
  cells_[cell_of(town.latitude, town.longitude)].push_back(index);
  towns_.push_back(std::move(town));
}

std::string_view TownTable::keep(std::string_view text) {
  char* start = text_.get() + text_used_;
  std::copy(text.begin(), text.end(), start);
  text_used_ += text.size();
  return {start, text.size()};
}

TownTable TownTable::from_tsv(std::string_view text) {
  TownTable table;
  table.towns_.reserve(std::count(text.begin(), text.end(), '\n') + 1);
  // The kept texts are parts of the lines, so the whole text is room enough.
  table.text_ = std::make_unique_for_overwrite<char[]>(text.size());
  // Regions and country codes repeat from town to town: each is kept once.
  std::unordered_set<std::string_view> shared;
  auto keep_shared = [&](std::string_view text) {
    const auto it = shared.find(text);
    return it != shared.end() ? *it : *shared.insert(table.keep(text)).first;
  };
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string_view fields[5];
    std::size_t n = 0;
    for (; n < 5; ++n) {
      const std::size_t tab = line.find('\t');
      fields[n] = line.substr(0, tab);
      if (tab == std::string_view::npos) {
        ++n;
        break;
      }
      line.remove_prefix(tab + 1);
    }
    if (n < 5) continue;

    const auto lat = parse_degrees(fields[0]);
    const auto lon = parse_degrees(fields[1]);
    // A town off the globe could never be answered sensibly; skip it.
    if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180) continue;
    table.add(
        Town{table.keep(fields[2]), keep_shared(fields[3]), keep_shared(fields[4]), *lat, *lon});
  }
  return table;
}

TownTable TownTable::from_gzip(std::span<const unsigned char> bytes) {
  std::string text;
  // The member's last four bytes give its text's size: room made at once
  // spares the copies of a growing string. A damaged member may end in
  // anything, hence the cap.
  if (bytes.size() >= 4) {
    const std::size_t size = bytes[bytes.size() - 4] | bytes[bytes.size() - 3] << 8 |
                             bytes[bytes.size() - 2] << 16 |
                             std::size_t{bytes[bytes.size() - 1]} << 24;
    text.reserve(std::min(size, bytes.size() * 16));
  }
  z_stream zs{};
  // 16 + MAX_WBITS: expect a gzip header and trailer.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return {};
  zs.next_in = const_cast<Bytef*>(bytes.data());
  zs.avail_in = static_cast<uInt>(bytes.size());
  unsigned char buffer[32 * 1024];
  for (;;) {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    text.append(reinterpret_cast<const char*>(buffer), sizeof buffer - zs.avail_out);
    // Stream end, damage or input that stops short: keep what came out so far.
    if (rc != Z_OK) break;
  }
  inflateEnd(&zs);
  return from_tsv(text);
}

const Town* TownTable::nearest(double latitude, double longitude) const {
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90) {
    return nullptr;
  }
  if (std::abs(longitude) > 180) {
    longitude = std::fmod(longitude + 180.0, 360.0);
    if (longitude < 0) longitude += 360.0;
    longitude -= 180.0;
  }

  const Cell home = cell_of(latitude, longitude);
  const int reach = longitude_reach(latitude);
  const Town* best = nullptr;
  double best_km = 0;
  for (int dlat = -1; dlat <= 1; ++dlat) {
    // A whole row is -180..179 from the query's cell: each cell once.
    const int east = reach == kWholeRow ? kWholeRow - 1 : reach;
    for (int dlon = -reach; dlon <= east; ++dlon) {
      const auto it = cells_.find(Cell{home.lat + dlat, wrap_cell_longitude(home.lon + dlon)});
      if (it == cells_.end()) continue;
      for (const std::uint32_t index : it->second) {
        const Town& town = towns_[index];
        if (std::abs(town.latitude - latitude) > kLatitudeReach) continue;
        const double km = haversine_km(latitude, longitude, town.latitude, town.longitude);
        // Strictly smaller: at equal distance the town found first stays.
        if (best == nullptr || km < best_km) {
          best = &town;
          best_km = km;
        }
      }
    }
  }
  return best != nullptr && best_km <= kMaxTownDistanceKm ? best : nullptr;
}

GeocodeResult TownTable::reverse_geocode(double latitude, double longitude) const {
  const Town* town = nearest(latitude, longitude);
  if (town == nullptr) return {};
  GeocodeResult result;
  result.locality = std::string(town->name);
  result.country = country_display_name(town->country_code);
  if (!town->region.empty()) result.admin_area = std::string(town->region);
  return result;
}

}  // namespace tessaly::geocoder
