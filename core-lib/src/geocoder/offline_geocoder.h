// Names the place at a coordinate without any network service: the nearest
// town of the table carried inside the engine, within 30 km. Reads no file
// and never fails; nothing found is a GeocodeResult with every member absent.
#pragma once

#include "core-lib/src/geocoder/country_names.h"
#include "core-lib/src/geocoder/geocode_result.h"
#include "core-lib/src/geocoder/town_table.h"

namespace tessaly::geocoder {

// The engine's own town table. Built from the embedded table on first use,
// once per process (concurrent first callers wait for it), then only read
// until the process ends.
const TownTable& engine_town_table();

// engine_town_table().reverse_geocode(latitude, longitude). Thread-safe.
GeocodeResult reverse_geocode(double latitude, double longitude);

}  // namespace tessaly::geocoder
