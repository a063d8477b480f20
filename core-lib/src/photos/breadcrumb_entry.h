// One imported breadcrumb: something that happened on a day, from an outside
// source such as a git repository. The importers fill and store these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaly::photos {

struct BreadcrumbEntry {
  std::string date;           // the day, YYYY-MM-DD, in the source's own time zone
  std::string source;         // the kind of source, such as "Git"
  std::string text;           // what happened
  std::int64_t ts = 0;        // seconds since 1970-01-01 UTC
  std::string source_detail;  // which source of that kind, such as a repository's name
  std::optional<double> hours;
  std::string tz;  // the UTC offset as a sign and four digits: +0200, -0530, +0000

  bool operator==(const BreadcrumbEntry&) const = default;
};

}  // namespace tessaly::photos
