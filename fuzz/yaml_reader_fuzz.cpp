// Fuzzes the YAML reader: any text either reads or fails with an error, and
// whatever reads is written and read back to the same value, with the second
// writing identical to the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/serial/yaml.h"
#include "core/src/serial/yaml_resolve.h"

namespace serial = tessaly::serial;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The same value to a reader: the kind and text of each scalar and its tag,
// the order of entries. Whether a text was quoted does not matter.
bool same(const serial::YamlValue& a, const serial::YamlValue& b) {
  if (a.type() != b.type() || a.tag() != b.tag()) return false;
  switch (a.type()) {
    case serial::YamlValue::Type::Scalar:
      // A null is null however it was written ("", "~", "null").
      return a.kind() == b.kind() &&
             (a.kind() == tessaly::serial::Kind::Null || a.scalar() == b.scalar());
    case serial::YamlValue::Type::Sequence:
      if (a.items().size() != b.items().size()) return false;
      for (std::size_t i = 0; i < a.items().size(); ++i) {
        if (!same(a.items()[i], b.items()[i])) return false;
      }
      return true;
    case serial::YamlValue::Type::Mapping:
      if (a.entries().size() != b.entries().size()) return false;
      for (std::size_t i = 0; i < a.entries().size(); ++i) {
        if (a.entries()[i].first != b.entries()[i].first) return false;
        if (!same(a.entries()[i].second, b.entries()[i].second)) return false;
      }
      return true;
  }
  return false;
}

// A record with a field of each kind, read strictly.
struct Probe {
  std::string status;
  std::optional<bool> flag;
  std::optional<double> real;
  std::optional<std::int32_t> whole;
  std::optional<serial::TimePoint> at;
  std::optional<std::vector<std::string>> list;
  std::vector<std::pair<std::string, serial::YamlValue>> extra;
};

const serial::Schema<Probe>& serial_schema(const Probe*) {
  static const serial::Schema<Probe> s("Probe", [](auto& s) {
    s.field("status", &Probe::status).required();
    s.field("flag", &Probe::flag).skip_if_empty();
    s.field("real", &Probe::real).skip_if_empty();
    s.field("whole", &Probe::whole).skip_if_empty();
    s.field("at", &Probe::at).skip_if_empty();
    s.field("list", &Probe::list).skip_if_empty();
    s.rest(&Probe::extra);
  });
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto value = serial::read_yaml<serial::YamlValue>(text);
    std::string written = serial::write_yaml(value);
    serial::YamlValue back;
    try {
      back = serial::read_yaml<serial::YamlValue>(written);
    } catch (const serial::SerialError&) {
      check(false);  // our own writing must always read
    }
    check(same(value, back));
    check(serial::write_yaml(back) == written);
  } catch (const serial::SerialError&) {
  }
  try {
    auto probe = serial::read_yaml<Probe>(text);
    auto written = serial::write_yaml(probe);
    auto back = serial::read_yaml<Probe>(written);
    check(serial::write_yaml(back) == written);
  } catch (const serial::SerialError&) {
  }
  return 0;
}
