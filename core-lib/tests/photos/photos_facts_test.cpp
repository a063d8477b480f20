#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core-lib/src/photos/captioning_order.h"
#include "core-lib/src/photos/photo_facts.h"

namespace tessaly::photos {
namespace {

using Names = std::vector<std::string>;
using namespace std::string_literals;

std::string packet(const std::string& body, bool closed = true) {
  return "JFIF\xff\xe1 header bytes <x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" + body +
         (closed ? "</x:xmpmeta> trailing mwg-rs:Name=\"After The Packet\"" : "");
}

TEST(XmpPersonNames, ReadsElementAndAttributeForms) {
  // The element's closing tag holds the tag name too; it gives no value.
  EXPECT_EQ(xmp_person_names(packet("<mwg-rs:Name>Anna</mwg-rs:Name>"
                                    "<rdf:li mwg-rs:Name=\"Bo &amp; Co\" mwg-rs:Type=\"Face\"/>")),
            (Names{"Anna", "Bo & Co"}));
}

TEST(XmpPersonNames, Cases) {
  struct Case {
    const char* what;
    std::string bytes;
    Names names;
  };
  const Case cases[] = {
      {"too short", "<x:xmp", {}},
      {"no packet, tag elsewhere", "mwg-rs:Name=\"Nobody\" <x:xmpmet", {}},
      {"empty packet", packet(""), {}},
      {"region names first, then new person names",
       packet("<MPReg:PersonDisplayName>Cleo</MPReg:PersonDisplayName>"
              "<mwg-rs:Name>Anna</mwg-rs:Name>"
              "<MPReg:PersonDisplayName>Anna</MPReg:PersonDisplayName>"),
       {"Anna", "Cleo"}},
      {"repeats listed once, case matters",
       packet("mwg-rs:Name=\"Anna\" mwg-rs:Name=\"anna\" mwg-rs:Name=\"Anna\""),
       {"Anna", "anna"}},
      {"trimmed, blank dropped",
       packet(
           "mwg-rs:Name=\"  Dee\u00a0\" mwg-rs:Name=\"   \" <mwg-rs:Name>\n Eli \n</mwg-rs:Name>"),
       {"Dee", "Eli"}},
      {"one decoding pass, other references kept",
       packet("mwg-rs:Name=\"&amp;quot;\" mwg-rs:Name=\"O&apos;Neil &lt;3\" "
              "<mwg-rs:Name>&quot;Fi&quot;</mwg-rs:Name>"),
       {"&quot;", "O'Neil &lt;3", "\"Fi\""}},
      {"other forms give nothing",
       packet("mwg-rs:Name='Single' mwg-rs:Name = \"Spaced\" mwg-rs:Names=\"Plural\" mwg-rs:Name"),
       {}},
      {"value runs to the end when unterminated", packet("mwg-rs:Name=\"Gus", false), {"Gus"}},
      {"packet without its end is still read",
       packet("<mwg-rs:Name>Hal</mwg-rs:Name>", false),
       {"Hal"}},
      {"ill-formed UTF-8 becomes U+FFFD", packet("mwg-rs:Name=\"Ir\xffis\""), {"Ir\uFFFDis"}},
      {"NUL bytes are ordinary bytes", packet("mwg-rs:Name=\"J\0o\""s), {"J\0o"s}},
  };
  for (const auto& c : cases) EXPECT_EQ(xmp_person_names(c.bytes), c.names) << c.what;
}

TEST(XmpPersonNames, UnclosedPacketIsSearchedWithinItsLimit) {
  std::string bytes = packet("<mwg-rs:Name>Near</mwg-rs:Name>", false);
  bytes += std::string(kMaxXmpPacketBytes, ' ');
  bytes += "<mwg-rs:Name>Far</mwg-rs:Name>";
  EXPECT_EQ(xmp_person_names(bytes), (Names{"Near"}));
}

TEST(UtcOffset, ReadsSignHoursColonMinutes) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"+02:00", 7200},
      {"-05:30", -19800},
      {"  +02:00 \t", 7200},
      {"+2:5", 7500},
      {"+00:00", 0},
      {"-00:00", 0},
      {"+99:99", 99 * 3600 + 99 * 60},
      {"+-2:00", -7200},
      {"++2:00", 7200},
      {"Z", std::nullopt},
      {"+0200", std::nullopt},
      {"+02:00:00", std::nullopt},
      {"", std::nullopt},
      {"02:00", std::nullopt},
      {"+:30", std::nullopt},
      {"+02:", std::nullopt},
      {"+0x2:00", std::nullopt},
      {"+02: 00", std::nullopt},
      {"+--2:00", std::nullopt},
      {"+9223372036854775807:00", std::nullopt},
      {"+2562047788015215:59", std::nullopt},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(parse_utc_offset(text), seconds) << text;
}

TEST(CaptioningOrder, MediaFolderFirstThenNewestFirst) {
  std::vector<CaptionCandidate> found = {
      {"Notes/ana/photos/old.md", 0, "2025-01-01T00:00:00Z"},
      {"Notes/ana/media/a.md", 0, "2023-12-31T23:59:59Z"},
      {"Notes\\ana\\media\\b.md", 1, "2024-05-01T10:00:00Z"},
      {"Notes/ana/Media/c.md", 0, "2026-01-01T00:00:00Z"},
      {"Notes/ana/media/same-1.md", 0, "2023-01-01"},
      {"Notes/ana/media/same-2.md", 0, "2023-01-01"},
      {"Notes/ana/media/prefix.md", 0, "2023-01-01T"},
      {"Notes/ana/medias/d.md", 0, kUndatedCaptionDate},
  };
  std::stable_sort(found.begin(), found.end(), captioning_order);
  std::vector<std::string> order;
  for (const auto& c : found) order.push_back(c.path);
  EXPECT_EQ(order, (std::vector<std::string>{
                       "Notes\\ana\\media\\b.md",
                       "Notes/ana/media/a.md",
                       "Notes/ana/media/prefix.md",
                       "Notes/ana/media/same-1.md",
                       "Notes/ana/media/same-2.md",
                       "Notes/ana/Media/c.md",
                       "Notes/ana/photos/old.md",
                       "Notes/ana/medias/d.md",
                   }));
}

}  // namespace
}  // namespace tessaly::photos
