// Record tables (Schema<R>, declared field by field with FieldBuilder) and
// internally tagged enums: the codecs of records, built on the member codecs
// of codec.h. Include codec.h; it brings this file in.
#pragma once

#include "core/src/serial/codec.h"

namespace tessaly::serial {

// ---------------------------------------------------------------- records

template <class R>
struct Field {
  std::string key;
  std::vector<std::string> aliases;
  bool required = false;
  std::function<void(Source&, R&)> read;
  std::function<void(Sink&, const R&)> write;
  std::function<void(R&)> fill_default;  // empty: the constructed value stands
  std::function<bool(const R&)> skip;    // empty: always written
  std::function<void(Sink&)> describe;
};

template <class R, class T>
class FieldBuilder;

template <class R>
class Schema {
 public:
  static constexpr std::size_t kMaxFields = 256;

  // `build` declares the fields: Schema<R> s("Name", [](auto& s) { s.field(...); });
  template <class Build>
  Schema(std::string_view name, Build&& build) : name_(name) {
    build(*this);
    index();
  }
  Schema(const Schema&) = delete;
  Schema& operator=(const Schema&) = delete;

  template <class T>
  FieldBuilder<R, T> field(std::string key, T R::*member);

  // The members of the record `S` held in `member` appear in this record's object.
  template <class S>
  void flatten(S R::*member);

  // Unknown keys are kept, in order, in `member` (a list of key and value
  // pairs) and written back after the known members.
  template <class V>
  void rest(std::vector<std::pair<std::string, V>> R::*member);

  std::string_view name() const { return name_; }
  const std::deque<Field<R>>& fields() const { return fields_; }

  // Reads the record from an object or a positional array. `ignore_key` is a
  // key that is skipped without counting as unknown (an enum's tag).
  void read(Source& s, R& out, std::string_view ignore_key = {}) const;
  void write(Sink& k, const R& v, std::string_view tag_key = {},
             std::string_view tag_value = {}) const;
  void describe(Sink& k) const;

 private:
  void index();
  int lookup(std::string_view key) const;
  void read_object(Source& s, R& out, std::string_view ignore_key) const;
  void read_array(Source& s, R& out) const;
  // After the members given: required ones must be there, absent ones take defaults.
  void check_absent(Source& s, R& out, const std::bitset<kMaxFields>& seen) const;

  std::string name_;
  std::deque<Field<R>> fields_;
  std::vector<std::pair<std::string_view, int>> keys_;  // sorted, aliases included
  std::function<void(Source&, R&, std::string_view)> read_rest_;
  std::function<void(Sink&, const R&)> write_rest_;
};

template <class R, class T>
class FieldBuilder {
 public:
  FieldBuilder(Field<R>& f, T R::*member) : f_(f), member_(member) { set_transform(nullptr); }

  // The key must be present; there is no default.
  FieldBuilder& required() {
    f_.required = true;
    return *this;
  }
  // Another key read into the same member (never written).
  FieldBuilder& alias(std::string key) {
    f_.aliases.push_back(std::move(key));
    return *this;
  }
  // The value for an absent key, computed only then.
  template <class F>
  FieldBuilder& default_to(F make) {
    auto m = member_;
    f_.fill_default = [m, make](R& r) { r.*m = make(); };
    return *this;
  }
  // Leave the member out when it is false / zero / empty (or none).
  FieldBuilder& skip_if_false() {
    auto m = member_;
    f_.skip = [m](const R& r) { return !(r.*m); };
    return *this;
  }
  FieldBuilder& skip_if_zero() {
    auto m = member_;
    f_.skip = [m](const R& r) { return r.*m == T{}; };
    return *this;
  }
  FieldBuilder& skip_if_empty() {
    auto m = member_;
    f_.skip = [m](const R& r) {
      if constexpr (requires { (r.*m).has_value(); }) {
        return !(r.*m).has_value();
      } else {
        return (r.*m).empty();
      }
    };
    return *this;
  }
  // Leave the member out when `pred(value)` holds (a count at its usual 1).
  template <class F>
  FieldBuilder& skip_if(F pred) {
    auto m = member_;
    f_.skip = [m, pred](const R& r) { return pred(r.*m); };
    return *this;
  }
  // Texts inside the member pass through `tf` (e.g. credential protection).
  FieldBuilder& transform(const StringTransform* tf) {
    set_transform(tf);
    return *this;
  }

 private:
  void set_transform(const StringTransform* tf) {
    auto m = member_;
    f_.read = [m, tf](Source& s, R& r) { Codec<T>::read(s, r.*m, tf); };
    f_.write = [m, tf](Sink& k, const R& r) { Codec<T>::write(k, r.*m, tf); };
    f_.describe = [](Sink& k) { Codec<T>::describe(k); };
  }

  Field<R>& f_;
  T R::*member_;
};

template <class R>
template <class T>
FieldBuilder<R, T> Schema<R>::field(std::string key, T R::*member) {
  Field<R>& f = fields_.emplace_back();
  f.key = std::move(key);
  return FieldBuilder<R, T>(f, member);
}

template <class R>
template <class S>
void Schema<R>::flatten(S R::*member) {
  const Schema<S>& inner = schema_of<S>();
  for (const Field<S>& g : inner.fields()) {
    Field<R>& f = fields_.emplace_back();
    f.key = g.key;
    f.aliases = g.aliases;
    f.required = g.required;
    f.read = [member, r = g.read](Source& s, R& rec) { r(s, rec.*member); };
    f.write = [member, w = g.write](Sink& k, const R& rec) { w(k, rec.*member); };
    if (g.fill_default) f.fill_default = [member, d = g.fill_default](R& rec) { d(rec.*member); };
    if (g.skip) f.skip = [member, sk = g.skip](const R& rec) { return sk(rec.*member); };
    f.describe = g.describe;
  }
}

template <class R>
template <class V>
void Schema<R>::rest(std::vector<std::pair<std::string, V>> R::*member) {
  read_rest_ = [member](Source& s, R& rec, std::string_view key_view) {
    std::string key(key_view);  // the source reuses its key buffer while reading the value
    V v{};
    Codec<V>::read(s, v, nullptr);
    (rec.*member).emplace_back(std::move(key), std::move(v));
  };
  write_rest_ = [member](Sink& k, const R& rec) {
    for (const auto& [key, value] : rec.*member) {
      k.key(key);
      Codec<V>::write(k, value, nullptr);
    }
  };
}

template <class R>
void Schema<R>::index() {
  keys_.clear();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    keys_.emplace_back(fields_[i].key, static_cast<int>(i));
    for (const auto& a : fields_[i].aliases) keys_.emplace_back(a, static_cast<int>(i));
  }
  std::sort(keys_.begin(), keys_.end());
}

template <class R>
int Schema<R>::lookup(std::string_view key) const {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key,
                             [](const auto& e, std::string_view k) { return e.first < k; });
  if (it != keys_.end() && it->first == key) return it->second;
  return -1;
}

template <class R>
void Schema<R>::read(Source& s, R& out, std::string_view ignore_key) const {
  switch (s.record_shape("struct " + name_)) {
    case Source::RecordShape::Object:
      read_object(s, out, ignore_key);
      return;
    case Source::RecordShape::Array:
      read_array(s, out);
      return;
    case Source::RecordShape::Empty:
      check_absent(s, out, {});
      return;
  }
}

template <class R>
void Schema<R>::read_object(Source& s, R& out, std::string_view ignore_key) const {
  std::bitset<kMaxFields> seen;
  s.begin_object();
  while (auto key = s.next_key()) {
    int i = lookup(*key);
    if (i < 0) {
      if (!ignore_key.empty() && *key == ignore_key) {
        s.skip_value();
      } else if (read_rest_) {
        read_rest_(s, out, *key);
      } else {
        s.skip_value();
      }
      continue;
    }
    if (seen[i]) s.fail(duplicate_field(fields_[i].key));
    seen[i] = true;
    fields_[i].read(s, out);
  }
  check_absent(s, out, seen);
}

template <class R>
void Schema<R>::check_absent(Source& s, R& out, const std::bitset<kMaxFields>& seen) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (!seen[i] && fields_[i].required) s.fail(missing_field(fields_[i].key));
  }
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (!seen[i] && fields_[i].fill_default) fields_[i].fill_default(out);
  }
}

template <class R>
void Schema<R>::read_array(Source& s, R& out) const {
  s.begin_array();
  std::size_t i = 0;
  for (; i < fields_.size(); ++i) {
    if (!s.next_element()) break;
    fields_[i].read(s, out);
  }
  if (i < fields_.size()) {
    // The array ended early: the rest take their defaults, unless one is required.
    for (std::size_t j = i; j < fields_.size(); ++j) {
      if (fields_[j].required) {
        s.fail(invalid_length(
            j, "struct " + name_ + " with " + std::to_string(fields_.size()) + " elements"));
      }
      if (fields_[j].fill_default) fields_[j].fill_default(out);
    }
    return;
  }
  std::size_t total = fields_.size();
  while (s.next_element()) {
    s.skip_value();
    ++total;
  }
  if (total > fields_.size()) s.fail(invalid_length(total, "fewer elements in array"));
}

template <class R>
void Schema<R>::write(Sink& k, const R& v, std::string_view tag_key,
                      std::string_view tag_value) const {
  k.begin_object();
  if (!tag_key.empty()) {
    k.key(tag_key);
    k.write_string(tag_value);
  }
  for (const auto& f : fields_) {
    if (f.skip && f.skip(v)) continue;
    k.key(f.key);
    f.write(k, v);
  }
  if (write_rest_) write_rest_(k, v);
  k.end_object();
}

template <class R>
void Schema<R>::describe(Sink& k) const {
  k.begin_object();
  k.key("type");
  k.write_string("object");
  k.key("properties");
  k.begin_object();
  for (const auto& f : fields_) {
    k.key(f.key);
    f.describe(k);
  }
  k.end_object();
  k.key("required");
  k.begin_array();
  for (const auto& f : fields_) {
    if (f.required) k.write_string(f.key);
  }
  k.end_array();
  k.end_object();
}

template <class R>
struct Codec<R, std::enable_if_t<SerialRecord<R>>> {
  static bool read(Source& s, R& out, const StringTransform*) {
    schema_of<R>().read(s, out);
    return true;
  }
  static void write(Sink& k, const R& v, const StringTransform*) { schema_of<R>().write(k, v); }
  static void describe(Sink& k) { schema_of<R>().describe(k); }
};

// ---------------------------------------------------------------- tagged enums

template <class V>
struct Codec<V, std::enable_if_t<SerialTagged<V>>> {
  static const TaggedTable<V>& table() { return serial_tagged(static_cast<const V*>(nullptr)); }

  template <std::size_t... I>
  static void read_alternative(Source& s, V& out, std::size_t index, std::string_view tag,
                               std::index_sequence<I...>) {
    (void)((index == I ? (read_one<I>(s, out, tag), true) : false) || ...);
  }
  template <std::size_t I>
  static void read_one(Source& s, V& out, std::string_view tag) {
    using Alt = std::variant_alternative_t<I, V>;
    Alt alt{};
    schema_of<Alt>().read(s, alt, tag);
    out = std::move(alt);
  }
  template <std::size_t I>
  static void read_positional_one(Source& s, V& out) {
    using Alt = std::variant_alternative_t<I, V>;
    const auto& fields = schema_of<Alt>().fields();
    Alt alt{};
    std::size_t i = 0;
    for (; i < fields.size(); ++i) {
      if (!s.next_element()) break;
      fields[i].read(s, alt);
    }
    for (std::size_t j = i; j < fields.size(); ++j) {
      if (fields[j].required) {
        s.fail(invalid_length(
            j + 1, "tuple variant with " + std::to_string(fields.size() + 1) + " elements"));
      }
      if (fields[j].fill_default) fields[j].fill_default(alt);
    }
    if (i == fields.size()) {
      while (s.next_element()) s.skip_value();
    }
    out = std::move(alt);
  }
  template <std::size_t... I>
  static void read_positional(Source& s, V& out, std::size_t index, std::index_sequence<I...>) {
    (void)((index == I ? (read_positional_one<I>(s, out), true) : false) || ...);
  }

  static std::size_t variant_index(Source& s, std::string_view name) {
    const auto& names = table().names;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    s.fail(unknown_variant(name, names.data(), names.size()));
  }

  static bool read(Source& s, V& out, const StringTransform*) {
    const auto& t = table();
    constexpr auto seq = std::make_index_sequence<std::variant_size_v<V>>();
    switch (s.peek()) {
      case Kind::Object: {
        TagLookup tag = s.find_tag(t.tag);
        if (tag.status != TagLookup::Status::Found) {
          s.skip_value();
          if (tag.status == TagLookup::Status::Missing) s.fail(missing_field(t.tag));
          if (tag.status == TagLookup::Status::Duplicate) s.fail(duplicate_field(t.tag));
          s.fail(invalid_type("non-string tag", "variant identifier"));
        }
        std::size_t index = variant_index(s, tag.value);
        read_alternative(s, out, index, t.tag, seq);
        return true;
      }
      case Kind::Array: {
        s.begin_array();
        if (!s.next_element()) {
          s.fail(invalid_length(0, "internally tagged enum " + std::string(t.type_name)));
        }
        if (s.peek() != Kind::String) s.fail_invalid_type("variant identifier");
        std::string name = s.read_string();
        read_positional(s, out, variant_index(s, name), seq);
        return true;
      }
      default:
        s.fail_invalid_type("internally tagged enum " + std::string(t.type_name));
    }
  }

  static void write(Sink& k, const V& v, const StringTransform*) {
    const auto& t = table();
    std::visit(
        [&](const auto& alt) {
          using Alt = std::decay_t<decltype(alt)>;
          schema_of<Alt>().write(k, alt, t.tag, t.names[v.index()]);
        },
        v);
  }

  static void describe(Sink& k) {
    const auto& t = table();
    k.begin_object();
    k.key("oneOf");
    k.begin_array();
    describe_all(k, t, std::make_index_sequence<std::variant_size_v<V>>());
    k.end_array();
    k.end_object();
  }
  template <std::size_t... I>
  static void describe_all(Sink& k, const TaggedTable<V>& t, std::index_sequence<I...>) {
    (describe_one<I>(k, t), ...);
  }
  template <std::size_t I>
  static void describe_one(Sink& k, const TaggedTable<V>& t) {
    using Alt = std::variant_alternative_t<I, V>;
    k.begin_object();
    k.key("allOf");
    k.begin_array();
    k.begin_object();
    k.key("type");
    k.write_string("object");
    k.key("properties");
    k.begin_object();
    k.key(t.tag);
    k.begin_object();
    k.key("const");
    k.write_string(t.names[I]);
    k.end_object();
    k.end_object();
    k.key("required");
    k.begin_array();
    k.write_string(t.tag);
    k.end_array();
    k.end_object();
    schema_of<Alt>().describe(k);
    k.end_array();
    k.end_object();
  }
};

}  // namespace tessaly::serial
