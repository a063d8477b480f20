#!/usr/bin/env python3
"""Builds the offline geocoder's town table from the GNOME weather locations list.

Reads the cities of Locations.xml (as shipped by Debian's libgweather-4-common),
writes them as the engine's table (one gzip member named "towns.tsv": latitude,
longitude, name, region, country code, tab-separated, grouped by country code)
and as a C++ source that carries those bytes inside the engine.

Usage: make_towns.py SOURCE_XML OUT_GZ OUT_CPP
"""

import gzip
import io
import sys
import unicodedata
import xml.etree.ElementTree as ET

# Letters that Unicode decomposition does not reduce to ASCII.
SPELLED_OUT = {
    "ß": "ss", "æ": "ae", "Æ": "AE", "œ": "oe", "Œ": "OE", "ø": "o", "Ø": "O",
    "ð": "d", "Ð": "D", "đ": "d", "Đ": "D", "ł": "l", "Ł": "L", "þ": "th",
    "Þ": "Th", "ı": "i", "ħ": "h", "Ħ": "H", "‘": "'", "’": "'", "ʻ": "'",
    "ʼ": "'", "–": "-", "—": "-",
}

# A table much smaller than this means the source file is not the list we expect.
MIN_TOWNS = 1000


def ascii_name(text):
    out = []
    for ch in " ".join(text.split()):
        if ord(ch) < 128:
            out.append(ch)
        elif ch in SPELLED_OUT:
            out.append(SPELLED_OUT[ch])
        else:
            out.append(unicodedata.normalize("NFKD", ch).encode("ascii", "ignore").decode())
    return "".join(out).strip()


def element_name(element):
    # Translatable names are written <_name>, a few plain ones <name>.
    for tag in ("_name", "name"):
        text = element.findtext(tag)
        if text and text.strip():
            return ascii_name(text)
    return ""


def towns_of(root):
    rows = []
    for country in root.iter("country"):
        code = (country.findtext("iso-code") or "").strip().upper()
        if len(code) != 2 or not code.isalpha():
            continue
        holders = [(country, "")] + [(state, element_name(state)) for state in country.findall("state")]
        for holder, region in holders:
            for city in holder.findall("city"):
                name = element_name(city)
                coords = (city.findtext("coordinates") or "").split()
                if not name or len(coords) != 2:
                    continue
                lat, lon = float(coords[0]), float(coords[1])
                if not (-90 <= lat <= 90 and -180 <= lon <= 180):
                    continue
                rows.append((code, lat, lon, name, region))
    # Grouped by country code; within a country the list's own order.
    rows.sort(key=lambda r: r[0])
    return rows


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    source, out_gz, out_cpp = argv[1:]
    rows = towns_of(ET.parse(source).getroot())
    if len(rows) < MIN_TOWNS:
        sys.exit(f"make_towns: only {len(rows)} towns in {source}; is it the weather locations list?")

    text = "".join(f"{lat:.4f}\t{lon:.4f}\t{name}\t{region}\t{code}\n"
                   for code, lat, lon, name, region in rows)
    buf = io.BytesIO()
    # A fixed time stamp keeps the build reproducible.
    with gzip.GzipFile(filename="towns.tsv", mode="wb", fileobj=buf, mtime=0, compresslevel=9) as gz:
        gz.write(text.encode("ascii"))
    data = buf.getvalue()
    with open(out_gz, "wb") as f:
        f.write(data)

    lines = [", ".join(f"0x{b:02x}" for b in data[i:i + 16]) for i in range(0, len(data), 16)]
    with open(out_cpp, "w", encoding="ascii") as f:
        f.write("// Made by data/towns/make_towns.py at build time; not to be edited.\n")
        f.write('#include "core-lib/src/geocoder/embedded_towns.h"\n\n')
        f.write("namespace tessaly::geocoder {\nnamespace {\n")
        f.write(f"// {len(rows)} towns in {len(set(r[0] for r in rows))} countries.\n")
        f.write("const unsigned char kTownsGz[] = {\n")
        f.write(",\n".join("    " + line for line in lines))
        f.write("\n};\n}  // namespace\n\n")
        f.write("std::span<const unsigned char> embedded_towns_gz() {\n  return kTownsGz;\n}\n\n")
        f.write("}  // namespace tessaly::geocoder\n")
    print(f"make_towns: {len(rows)} towns, {len(text)} bytes of text, {len(data)} compressed")


if __name__ == "__main__":
    main(sys.argv)
