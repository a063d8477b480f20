// English display names of countries, by ISO 3166-1 alpha-2 code.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::geocoder {

// The common English name for codes whose formal name reads badly in a
// place line ("GB" -> "United Kingdom", "KR" -> "South Korea"); else the
// ISO 3166-1 English short name, in the list's older form ("SZ" ->
// "Swaziland", "TR" -> "Turkey"); else the code itself, unchanged. Codes
// are matched exactly: "gb" is not "GB".
std::string country_display_name(std::string_view code);

}  // namespace tessaly::geocoder
