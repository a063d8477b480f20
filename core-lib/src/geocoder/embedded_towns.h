// The town table compiled into the engine: one gzip member named "towns.tsv".
// Its source is generated at build time (data/towns/make_towns.cpp).
#pragma once

#include <span>

namespace tessaly::geocoder {

std::span<const unsigned char> embedded_towns_gz();

}  // namespace tessaly::geocoder
