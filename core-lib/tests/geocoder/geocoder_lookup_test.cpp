#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core-lib/src/geocoder/offline_geocoder.h"
#include "core/src/serial/serial.h"

namespace tessaly::geocoder {
namespace {

// Degrees of latitude per kilometre on the geocoder's sphere.
const double kDegPerKm = 360.0 / (std::numbers::pi * 12742.0);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The table the lookup cases below run against; lines are grouped by
// country as the engine's table is, and some lines are deliberately broken.
std::string fixture_tsv() {
  auto line = [](double lat, double lon, const char* name, const char* region, const char* cc) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.6f\t%.6f\t%s\t%s\t%s\n", lat, lon, name, region, cc);
    return std::string(buf);
  };
  std::string t;
  t += line(42.5795, 1.6536, "El Tarter", "Canillo", "AD");
  t += "not a number\t1.0\tBroken\t\tAD\n";
  t += "12.0\t13.0\tToo few fields\n";
  // Exactly 29.9 and 30.1 km north of (10, 20).
  t += line(10 + 29.9 * kDegPerKm, 20, "Inside", "", "FR");
  t += line(40 + 30.1 * kDegPerKm, 20, "Outside", "", "FR");
  // Either side of the antimeridian.
  t += line(-17.0, -179.95, "Eastward", "", "FJ");
  t += line(-30.0, 179.95, "Westward", "", "NZ");
  // Near the north pole, on opposite sides of it.
  t += line(89.95, 0.0, "Pole Station", "", "GB");
  t += line(-89.5, 139.0, "South Camp", "", "AQ");
  // Equal distances from (0, 0.5): same cell, so table order decides.
  t += line(0.0, 0.625, "Listed First", "", "XK");
  t += line(0.0, 0.375, "Listed Second", "", "XK");
  // Equal distances (binary-exact offsets) from (5, 1): the western cell is searched first.
  t += line(5.0, 1.125, "Cell East", "", "SZ");
  t += line(5.0, 0.875, "Cell West", "", "SZ");
  // Equal distances from (21, 30.5): the southern row is searched first.
  t += line(21.125, 30.5, "Row North", "", "GB");
  t += line(20.875, 30.5, "Row South", "", "GB");
  t += "61.0\t25.0\tExtra Fields\tUusimaa\tFI\tignored\tfields\r\n";
  t += "-33.8688\t151.2093\tNo Newline\tNew South Wales\tAU";
  return t;
}

std::vector<unsigned char> gzip(const std::string& text) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<unsigned char> out(deflateBound(&zs, text.size()) + 64);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

const TownTable& fixture() {
  static const TownTable table = TownTable::from_gzip(gzip(fixture_tsv()));
  return table;
}

struct LookupCase {
  const char* what;
  double lat, lon;
  const char* town;  // nullptr: nothing answered
};

TEST(Geocoder, AnswersTheNearestTownWithin30Km) {
  const LookupCase cases[] = {
      {"on the town itself", 42.5795, 1.6536, "El Tarter"},
      {"29.9 km away", 10.0, 20.0, "Inside"},
      {"30.1 km away", 40.0, 20.0, nullptr},
      {"open sea", 0.0, -30.0, nullptr},
      {"west of the antimeridian, town east of it", -17.0, 179.95, "Eastward"},
      {"east of the antimeridian, town west of it", -30.0, -179.95, "Westward"},
      {"longitude 180 itself", -17.0, 180.0, "Eastward"},
      {"longitude given past 180", -17.0, 180.05 + 360.0, "Eastward"},
      {"near the pole, town on the far side of it", 89.95, 90.0, "Pole Station"},
      {"on the pole", 90.0, 0.0, "Pole Station"},
      {"far side of the pole, just across", 89.9, 180.0, "Pole Station"},
      {"south pole, town 55 km away", -90.0, 0.0, nullptr},
      {"same distance, same cell", 0.0, 0.5, "Listed First"},
      {"same distance, western cell first", 5.0, 1.0, "Cell West"},
      {"same distance, southern row first", 21.0, 30.5, "Row South"},
      {"a line with extra fields and CRLF", 61.0, 25.0, "Extra Fields"},
      {"a last line without a line feed", -33.87, 151.21, "No Newline"},
      {"NaN latitude", kNaN, 1.6536, nullptr},
      {"NaN longitude", 42.5795, kNaN, nullptr},
      {"infinite longitude", 42.5795, kInf, nullptr},
      {"latitude beyond the pole", 90.5, 0.0, nullptr},
      {"latitude far beyond the pole", -1000.0, 0.0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Town* town = fixture().nearest(c.lat, c.lon);
    if (c.town == nullptr) {
      EXPECT_EQ(town, nullptr) << town->name;
    } else {
      ASSERT_NE(town, nullptr);
      EXPECT_EQ(town->name, c.town);
    }
  }
}

TEST(Geocoder, SkipsLinesThatDoNotParse) {
  std::set<std::string_view> names;
  for (const Town& t : fixture().towns()) names.insert(t.name);
  EXPECT_EQ(names.count("Broken"), 0u);
  EXPECT_EQ(names.count("Too few fields"), 0u);
  EXPECT_EQ(fixture().towns().size(), 15u);

  auto odd = TownTable::from_tsv(
      "inf\t0\tInfinite\t\tXX\n95\t0\tOff the globe\t\tXX\n"
      "0\t1e1\tExponent\t\tXX\n\n\t\t\t\t\n");
  // A moved table keeps its towns' texts.
  const TownTable moved = std::move(odd);
  ASSERT_EQ(moved.towns().size(), 1u);
  EXPECT_EQ(moved.towns()[0].name, "Exponent");
  EXPECT_EQ(moved.towns()[0].country_code, "XX");
}

TEST(Geocoder, ResultCarriesCountryNameAndRegionOnlyWhenKnown) {
  GeocodeResult r = fixture().reverse_geocode(42.5795, 1.6536);
  EXPECT_EQ(r.locality, "El Tarter");
  EXPECT_EQ(r.country, "Andorra");
  EXPECT_EQ(r.admin_area, "Canillo");
  EXPECT_FALSE(r.sub_locality);
  EXPECT_FALSE(r.error);
  EXPECT_EQ(serial::write_json_text(r, {.indent = 0}),
            R"({"locality":"El Tarter","country":"Andorra","adminArea":"Canillo",)"
            R"("subLocality":null,"error":null})");

  r = fixture().reverse_geocode(0.0, 0.5);
  EXPECT_EQ(r.country, "XK");
  EXPECT_FALSE(r.admin_area) << "an empty region is absent, not empty text";

  r = fixture().reverse_geocode(kNaN, 0);
  EXPECT_EQ(r, GeocodeResult{});
  EXPECT_EQ(serial::write_json_text(r, {.indent = 0}),
            R"({"locality":null,"country":null,"adminArea":null,"subLocality":null,"error":null})");
}

TEST(Geocoder, DamagedTableKeepsWhatDecompressed) {
  const std::vector<unsigned char> whole = gzip(fixture_tsv());
  EXPECT_EQ(TownTable::from_gzip(whole).towns().size(), 15u);

  // Cut off before the end: fewer towns, no failure.
  const std::vector<unsigned char> cut(whole.begin(), whole.begin() + whole.size() / 2);
  EXPECT_LT(TownTable::from_gzip(cut).towns().size(), 15u);

  const std::vector<unsigned char> junk = {'n', 'o', 't', ' ', 'g', 'z', 'i', 'p'};
  const TownTable empty = TownTable::from_gzip(junk);
  EXPECT_TRUE(empty.towns().empty());
  EXPECT_FALSE(empty.reverse_geocode(42.5795, 1.6536).found());
  EXPECT_TRUE(TownTable::from_gzip({}).towns().empty());
}

TEST(Geocoder, HaversineDistances) {
  EXPECT_DOUBLE_EQ(haversine_km(12.5, 45.25, 12.5, 45.25), 0.0);
  // A quarter of a great circle.
  EXPECT_NEAR(haversine_km(0, 0, 0, 90), std::numbers::pi * 12742.0 / 4, 1e-6);
  // Antipodes: half a great circle, not NaN.
  EXPECT_NEAR(haversine_km(0, 0, 0, 180), std::numbers::pi * 12742.0 / 2, 1e-6);
  EXPECT_NEAR(haversine_km(-17, 179.95, -17, -179.95),
              0.1 * std::cos(17 * std::numbers::pi / 180) / kDegPerKm, 1e-3);
}

TEST(Geocoder, CountryDisplayNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"GB", "United Kingdom"},
      {"US", "United States"},
      {"CD", "Congo (DRC)"},
      {"PS", "Palestinian Territories"},
      {"SZ", "Swaziland"},
      {"TR", "Turkey"},
      {"FR", "France"},
      {"AD", "Andorra"},
      {"FK", "Falkland Islands (Malvinas)"},
      {"VI", "Virgin Islands (U.S.)"},
      {"CI", "Côte d'Ivoire"},
      {"AX", "Åland Islands"},
      {"ZW", "Zimbabwe"},
      {"AW", "Aruba"},
      {"XK", "XK"},
      {"gb", "gb"},
      {"GBR", "GBR"},
      {"", ""},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(country_display_name(code), name) << code;
}

TEST(Geocoder, EngineTableIsBuiltOnce) {
  std::vector<const TownTable*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &engine_town_table(); });
  }
  for (auto& t : threads) t.join();
  for (const TownTable* t : seen) EXPECT_EQ(t, seen.front());
}

TEST(Geocoder, EngineTableCoversTheWorldInPlainAscii) {
  const TownTable& table = engine_town_table();
  EXPECT_GT(table.towns().size(), 100000u);
  std::set<std::string_view> countries;
  auto printable = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= ' ' && c < 0x7f; });
  };
  for (std::size_t i = 0; i < table.towns().size(); ++i) {
    const Town& t = table.towns()[i];
    ASSERT_TRUE(!t.name.empty() && printable(t.name) && printable(t.region)) << t.name;
    ASSERT_TRUE(t.country_code.size() == 2 && std::isupper(t.country_code[0]) &&
                std::isupper(t.country_code[1]))
        << t.name << " " << t.country_code;
    if (i > 0) {
      ASSERT_LE(table.towns()[i - 1].country_code, t.country_code)
          << "the table is grouped by country code";
    }
    countries.insert(t.country_code);
  }
  EXPECT_GE(countries.size(), 240u);
}

TEST(Geocoder, EngineTableNamesRealPlaces) {
  const struct {
    const char* what;
    double lat, lon;
    const char* locality;  // nullptr: nothing answered
    const char* admin_area;
    const char* country;
  } cases[] = {
      {"central Zurich, Paradeplatz", 47.3697, 8.5392, "Zurich (Kreis 1)", "Zurich", "Switzerland"},
      {"Zurich's own point", 47.3667, 8.55, "Zurich", "Zurich", "Switzerland"},
      {"Sao Paulo's own point", -23.5475, -46.6361, "Sao Paulo", "Sao Paulo", "Brazil"},
      {"Tokyo's own point", 35.6895, 139.6917, "Tokyo", "Tokyo", "Japan"},
      {"Tokyo station", 35.6812, 139.7671, "Hatchobori", "Tokyo", "Japan"},
      {"Krakow, market square", 50.0617, 19.9373, "Krakow", "Lesser Poland", "Poland"},
      {"Honolulu", 21.3069, -157.8583, "Honolulu", "Hawaii", "United States"},
      {"Reykjavik", 64.1355, -21.8954, "Reykjavik", "Capital Region", "Iceland"},
      {"Wellington, New Zealand", -41.2866, 174.7756, "Wellington", "Wellington Region",
       "New Zealand"},
      {"the mid-Atlantic, 800 km from the Azores", 35.0, -40.0, nullptr, nullptr, nullptr},
      {"the South Pacific", -40.0, -120.0, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GeocodeResult r = reverse_geocode(c.lat, c.lon);
    if (c.locality == nullptr) {
      EXPECT_FALSE(r.found()) << *r.locality;
      continue;
    }
    EXPECT_EQ(r.locality, c.locality);
    EXPECT_EQ(r.admin_area, c.admin_area);
    EXPECT_EQ(r.country, c.country);
  }
}

}  // namespace
}  // namespace tessaly::geocoder
