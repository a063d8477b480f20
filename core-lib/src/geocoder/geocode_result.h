// The answer of the offline geocoder, printed by `geocode-batch` and read by
// the media library's geocoding worker.
#pragma once

#include <optional>
#include <string>

#include "core/src/serial/codec.h"

namespace tessaly::geocoder {

// Its JSON form is an object with the members locality, country, adminArea,
// subLocality and error, in that order; an absent member is written as null.
struct GeocodeResult {
  std::optional<std::string> locality;      // the town's name
  std::optional<std::string> country;       // the country's English name
  std::optional<std::string> admin_area;    // first-level region; absent when unknown
  std::optional<std::string> sub_locality;  // never set by the offline geocoder
  std::optional<std::string> error;         // never set by the offline geocoder

  bool found() const { return locality.has_value(); }
  bool operator==(const GeocodeResult&) const = default;
};

const serial::Schema<GeocodeResult>& serial_schema(const GeocodeResult*);

}  // namespace tessaly::geocoder
