#include "core/src/serial/yaml_value.h"

#include "core/src/serial/yaml_resolve.h"
#include "core/src/serial/yaml_sink.h"
#include "core/src/serial/yaml_source.h"

namespace tessaly::serial {

YamlValue YamlValue::plain(std::string text) {
  YamlValue v;
  v.text_ = std::move(text);
  return v;
}

YamlValue YamlValue::text(std::string text) {
  YamlValue v;
  v.plain_ = false;
  v.text_ = std::move(text);
  return v;
}

YamlValue YamlValue::sequence(Items items) {
  YamlValue v;
  v.type_ = Type::Sequence;
  v.items_ = std::move(items);
  return v;
}

YamlValue YamlValue::mapping(Entries entries) {
  YamlValue v;
  v.type_ = Type::Mapping;
  v.entries_ = std::move(entries);
  return v;
}

Kind YamlValue::kind() const {
  switch (type_) {
    case Type::Sequence:
      return Kind::Array;
    case Type::Mapping:
      return Kind::Object;
    case Type::Scalar:
      break;
  }
  return yaml::resolve_scalar(text_, plain_, tag_).kind;
}

std::optional<std::string> YamlValue::as_string() const {
  if (kind() != Kind::String) return std::nullopt;
  return text_;
}

const YamlValue* YamlValue::find(std::string_view key) const {
  for (const auto& [k, v] : entries_) {
    if (k == key) return &v;
  }
  return nullptr;
}

bool YamlValue::operator==(const YamlValue& other) const {
  return type_ == other.type_ && plain_ == other.plain_ && text_ == other.text_ &&
         tag_ == other.tag_ && items_ == other.items_ && entries_ == other.entries_;
}

bool Codec<YamlValue>::read(Source& s, YamlValue& out, const StringTransform*) {
  if (auto* yaml = dynamic_cast<YamlSource*>(&s)) {
    yaml->read_value(out);
    return true;
  }
  switch (s.peek()) {
    case Kind::Null:
      s.read_null();
      out = YamlValue::plain("null");
      return true;
    case Kind::Bool:
      out = YamlValue::plain(s.read_bool() ? "true" : "false");
      return true;
    case Kind::Unsigned:
      out = YamlValue::plain(std::to_string(s.read_unsigned()));
      return true;
    case Kind::Signed:
      out = YamlValue::plain(std::to_string(s.read_signed()));
      return true;
    case Kind::Float:
      out = YamlValue::plain(format_yaml_float(s.read_float()));
      return true;
    case Kind::String:
      out = YamlValue::text(s.read_string());
      return true;
    case Kind::Array:
      out = YamlValue::sequence();
      s.begin_array();
      while (s.next_element()) read(s, out.items().emplace_back(), nullptr);
      return true;
    case Kind::Object:
      out = YamlValue::mapping();
      s.begin_object();
      while (auto key = s.next_key()) {
        auto& entry = out.entries().emplace_back(std::string(*key), YamlValue());
        read(s, entry.second, nullptr);
      }
      return true;
  }
  return true;
}

void Codec<YamlValue>::write(Sink& k, const YamlValue& v, const StringTransform*) {
  if (auto* yaml = dynamic_cast<YamlSink*>(&k)) {
    yaml->write_value(v);
    return;
  }
  switch (v.type()) {
    case YamlValue::Type::Sequence:
      k.begin_array();
      for (const auto& item : v.items()) write(k, item, nullptr);
      k.end_array();
      return;
    case YamlValue::Type::Mapping:
      k.begin_object();
      for (const auto& [key, value] : v.entries()) {
        k.key(key);
        write(k, value, nullptr);
      }
      k.end_object();
      return;
    case YamlValue::Type::Scalar:
      break;
  }
  auto r = yaml::resolve_scalar(v.scalar(), v.is_plain(), v.tag());
  switch (r.kind) {
    case Kind::Null:
      k.write_null();
      return;
    case Kind::Bool:
      k.write_bool(r.b);
      return;
    case Kind::Unsigned:
      k.write_unsigned(r.u);
      return;
    case Kind::Signed:
      k.write_signed(r.i);
      return;
    case Kind::Float:
      k.write_float(r.f);
      return;
    default:
      k.write_string(v.scalar());
      return;
  }
}

void Codec<YamlValue>::describe(Sink& k) {
  k.begin_object();
  k.end_object();
}

}  // namespace tessaly::serial
