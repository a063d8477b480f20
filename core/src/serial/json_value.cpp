#include "core/src/serial/json_value.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/src/serial/errors.h"

namespace tessaly::serial {

using nlohmann::json;

// ---------------------------------------------------------------- reading

namespace {

// The form nlohmann's dump() gives binary data, as a value.
template <class J>
J binary_as_object(const typename J::binary_t& bytes) {
  J out = J::object();
  J& list = out["bytes"] = J::array();
  for (auto b : bytes) list.push_back(b);
  out["subtype"] = bytes.has_subtype() ? J(bytes.subtype()) : J(nullptr);
  return out;
}

}  // namespace

struct JsonValueSource::State {
  struct Frame : PathStep {
    json* node = nullptr;
    json::object_t::iterator obj_it;  // next member (objects)
  };
  json* pending;  // the value the next read takes; null when none is due
  std::vector<Frame> stack;
  std::size_t max_depth;
  bool at_key = false;  // a key was handed out and its value not reached yet

  // The next value, reached.
  json& reach() {
    at_key = false;
    if (pending->is_binary()) *pending = binary_as_object<json>(pending->get_binary());
    return *pending;
  }
};

JsonValueSource::JsonValueSource(json& root, std::size_t max_depth)
    : state_(std::make_unique<State>()) {
  state_->pending = &root;
  state_->max_depth = max_depth;
}

JsonValueSource::~JsonValueSource() = default;

void JsonValueSource::raise(std::string message) {
  throw SerialError(with_key_path(state_->stack, state_->at_key, std::move(message)));
}

Kind JsonValueSource::peek() {
  const json& v = state_->reach();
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
      return Kind::Array;
    case json::value_t::object:
    case json::value_t::binary:  // not after reach()
      return Kind::Object;
  }
  return Kind::Null;
}

void JsonValueSource::read_null() {
  state_->reach();
}

bool JsonValueSource::read_bool() {
  return state_->reach().get<bool>();
}

std::uint64_t JsonValueSource::read_unsigned() {
  const json& v = state_->reach();
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  return static_cast<std::uint64_t>(v.get<std::int64_t>());
}

std::int64_t JsonValueSource::read_signed() {
  return state_->reach().get<std::int64_t>();
}

double JsonValueSource::read_float() {
  return state_->reach().get<double>();
}

std::string JsonValueSource::read_string() {
  return std::move(state_->reach().get_ref<std::string&>());
}

void JsonValueSource::begin_object() {
  json& node = state_->reach();
  if (state_->stack.size() >= state_->max_depth) fail("recursion limit exceeded");
  auto& f = state_->stack.emplace_back();
  f.node = &node;
  f.obj_it = node.get_ref<json::object_t&>().begin();
}

std::optional<std::string_view> JsonValueSource::next_key() {
  auto& f = state_->stack.back();
  f.inside = false;
  auto& obj = f.node->get_ref<json::object_t&>();
  if (f.obj_it == obj.end()) {
    state_->stack.pop_back();
    return std::nullopt;
  }
  f.key = f.obj_it->first;
  f.inside = true;
  state_->at_key = true;
  state_->pending = &f.obj_it->second;
  ++f.obj_it;
  return std::string_view(f.key);
}

void JsonValueSource::begin_array() {
  json& node = state_->reach();
  if (state_->stack.size() >= state_->max_depth) fail("recursion limit exceeded");
  auto& f = state_->stack.emplace_back();
  f.object = false;
  f.node = &node;
}

bool JsonValueSource::next_element() {
  auto& f = state_->stack.back();
  if (f.inside) ++f.index;
  f.inside = false;
  if (!f.node->is_array() || f.index >= f.node->size()) {
    state_->stack.pop_back();
    return false;
  }
  f.inside = true;
  state_->pending = &(*f.node)[f.index];
  return true;
}

void JsonValueSource::skip_value() {
  state_->reach();
}

std::string JsonValueSource::consume_unexpected() {
  const json& v = state_->reach();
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
  const json& v = state_->reach();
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
namespace {

template <class J>
void read_any(Source& s, J& out) {
  // Each level is a frame of this function: the source's nesting limit is
  // what keeps the stack from running out.
  switch (s.peek()) {
    case Kind::Null:
      s.read_null();
      out = nullptr;
      return;
    case Kind::Bool:
      out = s.read_bool();
      return;
    case Kind::Unsigned:
      out = s.read_unsigned();
      return;
    case Kind::Signed:
      out = s.read_signed();
      return;
    case Kind::Float:
      out = s.read_float();
      return;
    case Kind::String:
      out = s.read_string();
      return;
    case Kind::Array: {
      out = J::array();
      s.begin_array();
      while (s.next_element()) {
        J element;
        read_any(s, element);
        out.push_back(std::move(element));
      }
      return;
    }
    case Kind::Object: {
      out = J::object();
      s.begin_object();
      while (auto key = s.next_key()) {
        std::string k(*key);
        J element;
        read_any(s, element);
        out[k] = std::move(element);
      }
      return;
    }
  }
}

// Thrown from a value nested too deeply; each level adds its step as it
// climbs out (innermost first), so the error can name the place.
struct TooDeep {
  std::vector<PathStep> steps;
};

template <class J>
void write_any(Sink& k, const J& v, std::size_t depth) {
  switch (v.type()) {
    case J::value_t::null:
    case J::value_t::discarded:
      k.write_null();
      return;
    case J::value_t::boolean:
      k.write_bool(v.template get<bool>());
      return;
    case J::value_t::number_unsigned:
      k.write_unsigned(v.template get<std::uint64_t>());
      return;
    case J::value_t::number_integer:
      k.write_signed(v.template get<std::int64_t>());
      return;
    case J::value_t::number_float:
      k.write_float(v.template get<double>());
      return;
    case J::value_t::string:
      k.write_string(v.template get_ref<const std::string&>());
      return;
    case J::value_t::binary:
      write_any(k, binary_as_object<J>(v.get_binary()), depth);
      return;
    case J::value_t::array: {
      if (depth >= kMaxDepth) throw TooDeep{};
      k.begin_array();
      std::size_t index = 0;
      for (const auto& e : v) {
        try {
          write_any(k, e, depth + 1);
        } catch (TooDeep& deep) {
          deep.steps.push_back(
              PathStep{.object = false, .inside = true, .key = {}, .index = index});
          throw;
        }
        ++index;
      }
      k.end_array();
      return;
    }
    case J::value_t::object:
      if (depth >= kMaxDepth) throw TooDeep{};
      k.begin_object();
      for (const auto& [key, value] : v.items()) {
        k.key(key);
        try {
          write_any(k, value, depth + 1);
        } catch (TooDeep& deep) {
          deep.steps.push_back(PathStep{.object = true, .inside = true, .key = key});
          throw;
        }
      }
      k.end_object();
      return;
  }
}

template <class J>
void write_top(Sink& k, const J& v) {
  try {
    write_any(k, v, 0);
  } catch (TooDeep& deep) {
    std::reverse(deep.steps.begin(), deep.steps.end());
    throw SerialError(
        with_key_path(deep.steps, false,
                      fmt::format("cannot write a value nested deeper than {} levels", kMaxDepth)));
  }
}

}  // namespace

bool Codec<nlohmann::json>::read(Source& s, json& out, const StringTransform*) {
  read_any(s, out);
  return true;
}

void Codec<nlohmann::json>::write(Sink& k, const json& v, const StringTransform*) {
  write_top(k, v);
}

void Codec<nlohmann::json>::describe(Sink& k) {
  k.begin_object();
  k.end_object();
}

bool Codec<nlohmann::ordered_json>::read(Source& s, nlohmann::ordered_json& out,
                                         const StringTransform*) {
  read_any(s, out);
  return true;
}

void Codec<nlohmann::ordered_json>::write(Sink& k, const nlohmann::ordered_json& v,
                                          const StringTransform*) {
  write_top(k, v);
}

void Codec<nlohmann::ordered_json>::describe(Sink& k) {
  Codec<nlohmann::json>::describe(k);
}

}  // namespace tessaly::serial
