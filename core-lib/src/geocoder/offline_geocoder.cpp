#include "core-lib/src/geocoder/offline_geocoder.h"

#include "core-lib/src/geocoder/embedded_towns.h"

namespace tessaly::geocoder {

const TownTable& engine_town_table() {
  // A function-local static is the once-only initialisation: the first caller
  // builds the table and concurrent callers block until it is ready.
  static const TownTable table = TownTable::from_gzip(embedded_towns_gz());
  return table;
}

GeocodeResult reverse_geocode(double latitude, double longitude) {
  return engine_town_table().reverse_geocode(latitude, longitude);
}

}  // namespace tessaly::geocoder
