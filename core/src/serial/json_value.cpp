#include "core/src/serial/json_value.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/src/serial/errors.h"

namespace tessaly::serial {

using nlohmann::json;

// ---------------------------------------------------------------- reading

struct JsonValueSource::State {
  struct Frame {
    json* node;
    json::object_t::iterator obj_it;  // next member (objects)
    std::size_t index = 0;            // next element (arrays)
  };
  json* pending;  // the value the next read takes; null when none is due
  std::vector<Frame> stack;
  std::string key;
};

JsonValueSource::JsonValueSource(json& root) : state_(std::make_unique<State>()) {
  state_->pending = &root;
}

JsonValueSource::~JsonValueSource() = default;

void JsonValueSource::raise(std::string message) {
  throw SerialError(std::move(message));
}

namespace {

json& take(json* pending) {
  return *pending;
}

}  // namespace

Kind JsonValueSource::peek() {
  const json& v = *state_->pending;
  switch (v.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      return Kind::Null;
    case json::value_t::boolean:
      return Kind::Bool;
    case json::value_t::number_unsigned:
      return Kind::Unsigned;
    case json::value_t::number_integer:
      return v.get<std::int64_t>() < 0 ? Kind::Signed : Kind::Unsigned;
    case json::value_t::number_float:
      return Kind::Float;
    case json::value_t::string:
      return Kind::String;
    case json::value_t::array:
    case json::value_t::binary:
      return Kind::Array;
    case json::value_t::object:
      return Kind::Object;
  }
  return Kind::Null;
}

void JsonValueSource::read_null() {}

bool JsonValueSource::read_bool() {
  return take(state_->pending).get<bool>();
}

std::uint64_t JsonValueSource::read_unsigned() {
  const json& v = take(state_->pending);
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  return static_cast<std::uint64_t>(v.get<std::int64_t>());
}

std::int64_t JsonValueSource::read_signed() {
  return take(state_->pending).get<std::int64_t>();
}

double JsonValueSource::read_float() {
  return take(state_->pending).get<double>();
}

std::string JsonValueSource::read_string() {
  return std::move(take(state_->pending).get_ref<std::string&>());
}

void JsonValueSource::begin_object() {
  json* node = state_->pending;
  state_->stack.push_back({node, node->get_ref<json::object_t&>().begin(), 0});
}

std::optional<std::string_view> JsonValueSource::next_key() {
  auto& f = state_->stack.back();
  auto& obj = f.node->get_ref<json::object_t&>();
  if (f.obj_it == obj.end()) {
    state_->stack.pop_back();
    return std::nullopt;
  }
  state_->key = f.obj_it->first;
  state_->pending = &f.obj_it->second;
  ++f.obj_it;
  return std::string_view(state_->key);
}

void JsonValueSource::begin_array() {
  json* node = state_->pending;
  state_->stack.push_back({node, {}, 0});
}

bool JsonValueSource::next_element() {
  auto& f = state_->stack.back();
  if (!f.node->is_array() || f.index >= f.node->size()) {
    state_->stack.pop_back();
    return false;
  }
  state_->pending = &(*f.node)[f.index++];
  return true;
}

void JsonValueSource::skip_value() {}

std::string JsonValueSource::consume_unexpected() {
  const json& v = *state_->pending;
  switch (peek()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return describe_bool(v.get<bool>());
    case Kind::Unsigned:
      return describe_unsigned(read_unsigned());
    case Kind::Signed:
      return describe_signed(v.get<std::int64_t>());
    case Kind::Float:
      return describe_float(v.get<double>());
    case Kind::String:
      return describe_string(v.get_ref<const std::string&>());
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return "value";
}

TagLookup JsonValueSource::find_tag(std::string_view key) {
  TagLookup result;
  const json& v = *state_->pending;
  auto it = v.find(key);
  if (it == v.end()) return result;
  if (!it->is_string()) {
    result.status = TagLookup::Status::NotString;
    return result;
  }
  result.status = TagLookup::Status::Found;
  result.value = it->get<std::string>();
  return result;
}

// ---------------------------------------------------------------- writing

struct JsonValueSink::State {
  json* root;
  std::vector<json*> stack;
  std::string key;
  bool has_root = false;

  json& slot() {
    if (stack.empty()) {
      has_root = true;
      return *root;
    }
    json& top = *stack.back();
    if (top.is_array()) {
      top.push_back(nullptr);
      return top.back();
    }
    return top[key];
  }
};

JsonValueSink::JsonValueSink(json& out) : state_(std::make_unique<State>()) {
  state_->root = &out;
  out = nullptr;
}

JsonValueSink::~JsonValueSink() = default;

void JsonValueSink::write_null() {
  state_->slot() = nullptr;
}
void JsonValueSink::write_bool(bool v) {
  state_->slot() = v;
}
void JsonValueSink::write_unsigned(std::uint64_t v) {
  state_->slot() = v;
}
void JsonValueSink::write_signed(std::int64_t v) {
  state_->slot() = v;
}
void JsonValueSink::write_float(double v) {
  state_->slot() = v;
}
void JsonValueSink::write_string(std::string_view v) {
  state_->slot() = std::string(v);
}

void JsonValueSink::begin_object() {
  json& s = state_->slot();
  s = json::object();
  state_->stack.push_back(&s);
}

void JsonValueSink::key(std::string_view k) {
  state_->key.assign(k);
}

void JsonValueSink::end_object() {
  state_->stack.pop_back();
}

void JsonValueSink::begin_array() {
  json& s = state_->slot();
  s = json::array();
  state_->stack.push_back(&s);
}

void JsonValueSink::end_array() {
  state_->stack.pop_back();
}

}  // namespace tessaly::serial

// ---------------------------------------------------------------- any value

#include "core/src/serial/serial.h"

namespace tessaly::serial {

bool Codec<nlohmann::json>::read(Source& s, json& out, const StringTransform*) {
  switch (s.peek()) {
    case Kind::Null:
      s.read_null();
      out = nullptr;
      return true;
    case Kind::Bool:
      out = s.read_bool();
      return true;
    case Kind::Unsigned:
      out = s.read_unsigned();
      return true;
    case Kind::Signed:
      out = s.read_signed();
      return true;
    case Kind::Float:
      out = s.read_float();
      return true;
    case Kind::String:
      out = s.read_string();
      return true;
    case Kind::Array: {
      out = json::array();
      s.begin_array();
      while (s.next_element()) {
        json element;
        read(s, element, nullptr);
        out.push_back(std::move(element));
      }
      return true;
    }
    case Kind::Object: {
      out = json::object();
      s.begin_object();
      while (auto key = s.next_key()) {
        std::string k(*key);
        json element;
        read(s, element, nullptr);
        out[k] = std::move(element);
      }
      return true;
    }
  }
  return true;
}

void Codec<nlohmann::json>::write(Sink& k, const json& v, const StringTransform*) {
  switch (v.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      k.write_null();
      return;
    case json::value_t::boolean:
      k.write_bool(v.get<bool>());
      return;
    case json::value_t::number_unsigned:
      k.write_unsigned(v.get<std::uint64_t>());
      return;
    case json::value_t::number_integer:
      k.write_signed(v.get<std::int64_t>());
      return;
    case json::value_t::number_float:
      k.write_float(v.get<double>());
      return;
    case json::value_t::string:
      k.write_string(v.get_ref<const std::string&>());
      return;
    case json::value_t::array:
    case json::value_t::binary:
      k.begin_array();
      for (const auto& e : v) write(k, e, nullptr);
      k.end_array();
      return;
    case json::value_t::object:
      k.begin_object();
      for (const auto& [key, value] : v.items()) {
        k.key(key);
        write(k, value, nullptr);
      }
      k.end_object();
      return;
  }
}

void Codec<nlohmann::json>::describe(Sink& k) {
  k.begin_object();
  k.end_object();
}

}  // namespace tessaly::serial
