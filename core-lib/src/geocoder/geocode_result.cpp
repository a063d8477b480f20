#include "core-lib/src/geocoder/geocode_result.h"

namespace tessaly::geocoder {

const serial::Schema<GeocodeResult>& serial_schema(const GeocodeResult*) {
  using R = GeocodeResult;
  static const serial::Schema<R> s("GeocodeResult", [](auto& s) {
    s.field("locality", &R::locality);
    s.field("country", &R::country);
    s.field("adminArea", &R::admin_area);
    s.field("subLocality", &R::sub_locality);
    s.field("error", &R::error);
  });
  return s;
}

}  // namespace tessaly::geocoder
