#include "core/src/serial/yaml_source.h"

#include <yaml.h>

#include <deque>
#include <unordered_map>
#include <vector>

#include "core/src/serial/errors.h"
#include "core/src/serial/yaml_resolve.h"
#include "core/src/serial/yaml_value.h"

namespace tessaly::serial {
namespace {

struct Node {
  enum class Shape : std::uint8_t { Scalar, Sequence, Mapping };
  Shape shape = Shape::Scalar;
  bool plain = false;      // a plain scalar (only these are resolved)
  bool block = false;      // a literal or folded scalar
  bool local_tag = false;  // "!name": a unit variant's name when the value is empty
  Kind kind = Kind::String;
  const char* mismatch = nullptr;  // what a standard tag asked for and the text is not
  std::size_t line = 0;            // 1-based
  std::size_t column = 0;
  yaml::Resolved value;
  std::string text;
  std::string tag;
  std::vector<const Node*> children;  // mappings: key, value, key, value, ...
};

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
    // The text is UTF-8 whatever it starts with; never guess UTF-16.
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
  }
  ~Parser() { yaml_parser_delete(&parser_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The next event; the caller deletes it. Throws on broken YAML.
  void next(yaml_event_t& event) {
    if (!yaml_parser_parse(&parser_, &event)) fail();
  }

 private:
  [[noreturn]] void fail() {
    std::string message = parser_.problem ? parser_.problem : "broken YAML";
    if (parser_.context) {
      message += ", ";
      message += parser_.context;
    }
    if (parser_.error == YAML_READER_ERROR) {
      // Reader errors carry a byte offset instead of a mark.
      std::size_t line = 1, column = 1;
      for (std::size_t i = 0; i < parser_.problem_offset && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
          ++line;
          column = 1;
        } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
          ++column;
        }
      }
      throw SerialError(std::move(message), line, column);
    }
    throw SerialError(std::move(message), parser_.problem_mark.line + 1,
                      parser_.problem_mark.column + 1);
  }

  std::string_view text_;
  yaml_parser_t parser_;
};

struct Event {
  yaml_event_t e{};
  ~Event() { yaml_event_delete(&e); }
};

std::string_view view(const yaml_char_t* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

}  // namespace

struct YamlSource::Impl {
  struct Frame {
    const Node* node;
    std::size_t next = 0;       // the next child to hand out
    const Node* key = nullptr;  // mappings: the key whose value is being read
    std::size_t index = 0;      // sequences: the element being read
    bool started = false;       // sequences: an element was handed out
  };

  std::deque<Node> arena;
  const Node* root = nullptr;
  YamlLimits limits;
  std::size_t budget = 0;
  std::size_t entered = 0;

  const Node* pending = nullptr;  // the value the next read takes
  const Node* at = nullptr;       // where an error points
  bool at_key = false;            // `at` is a key: the path stops at its mapping
  std::vector<Frame> stack;
  std::vector<std::string> sub_path;  // below the stack, while read_value copies

  void build(std::string_view text);
  // Takes the pending value; every read ends here.
  const Node* take() { return std::exchange(pending, nullptr); }
};

void YamlSource::Impl::build(std::string_view text) {
  Parser parser(text);
  std::vector<std::pair<Node*, std::string>> open;  // containers being built, with their anchors
  std::unordered_map<std::string, const Node*> anchors;
  bool have_document = false;

  auto make = [&](const yaml_mark_t& mark) -> Node& {
    Node& n = arena.emplace_back();
    n.line = mark.line + 1;
    n.column = mark.column + 1;
    return n;
  };
  auto attach = [&](const Node* n) {
    if (open.empty()) {
      root = n;
    } else {
      open.back().first->children.push_back(n);
    }
  };
  auto fail_at = [](std::string message, const yaml_mark_t& mark) {
    throw SerialError(std::move(message), mark.line + 1, mark.column + 1);
  };

  for (;;) {
    Event ev;
    parser.next(ev.e);
    const yaml_event_t& e = ev.e;
    switch (e.type) {
      case YAML_DOCUMENT_START_EVENT:
        if (have_document) fail_at("more than one document in the text", e.start_mark);
        have_document = true;
        break;
      case YAML_SCALAR_EVENT: {
        Node& n = make(e.start_mark);
        n.text.assign(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
        n.tag = view(e.data.scalar.tag);
        n.plain = e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        n.block = e.data.scalar.style == YAML_LITERAL_SCALAR_STYLE ||
                  e.data.scalar.style == YAML_FOLDED_SCALAR_STYLE;
        n.local_tag = n.tag.size() > 1 && n.tag[0] == '!';
        n.value = yaml::resolve_scalar(n.text, n.plain, n.tag, &n.mismatch);
        n.kind = n.value.kind;
        attach(&n);
        if (e.data.scalar.anchor) anchors[std::string(view(e.data.scalar.anchor))] = &n;
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        if (open.size() >= limits.max_depth) fail_at("recursion limit exceeded", e.start_mark);
        bool seq = e.type == YAML_SEQUENCE_START_EVENT;
        Node& n = make(e.start_mark);
        n.shape = seq ? Node::Shape::Sequence : Node::Shape::Mapping;
        n.kind = seq ? Kind::Array : Kind::Object;
        n.tag = view(seq ? e.data.sequence_start.tag : e.data.mapping_start.tag);
        n.mismatch = yaml::collection_mismatch(n.tag, seq);
        attach(&n);
        open.emplace_back(&n,
                          view(seq ? e.data.sequence_start.anchor : e.data.mapping_start.anchor));
        break;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        // Anchors count once their node is whole, so an alias can never
        // point into the node that holds it.
        if (!open.back().second.empty()) anchors[open.back().second] = open.back().first;
        open.pop_back();
        break;
      case YAML_ALIAS_EVENT: {
        auto it = anchors.find(std::string(view(e.data.alias.anchor)));
        if (it == anchors.end()) fail_at("unknown anchor", e.start_mark);
        attach(it->second);
        break;
      }
      case YAML_STREAM_END_EVENT:
        if (!have_document) fail_at("EOF while parsing a value", e.start_mark);
        budget = limits.nodes_per_node * arena.size() + limits.node_floor;
        return;
      default:
        break;
    }
  }
}

YamlSource::YamlSource(std::string_view text, YamlLimits limits) : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  if (!text.empty() && text.back() != '\n') {
    // Front matter cut out of a note has lost the line break before its
    // closing line; without it a block scalar at the end would lose its last
    // line break ("|" would read as "|-").
    std::string ended;
    ended.reserve(text.size() + 1);
    ended.append(text);
    ended += '\n';
    impl_->build(ended);
  } else {
    impl_->build(text);
  }
  impl_->pending = impl_->root;
  impl_->at = impl_->root;
  impl_->entered = 1;
}

YamlSource::~YamlSource() = default;

void YamlSource::raise(std::string message) {
  const Impl& m = *impl_;
  std::string path;
  for (std::size_t i = 0; i < m.stack.size(); ++i) {
    const auto& f = m.stack[i];
    if (i + 1 == m.stack.size() && m.at_key) break;
    if (f.node->shape == Node::Shape::Sequence) {
      if (!f.started) continue;
      path += '[';
      path += std::to_string(f.index);
      path += ']';
    } else if (f.key) {
      if (!path.empty()) path += '.';
      path += f.key->text;
    }
  }
  for (const auto& segment : m.sub_path) {
    if (!segment.starts_with('[') && !path.empty()) path += '.';
    path += segment;
  }
  if (!path.empty()) message = path + ": " + message;
  std::size_t line = m.at ? m.at->line : 0;
  std::size_t column = m.at ? m.at->column : 0;
  throw SerialError(std::move(message), line, column);
}

namespace {

std::string describe_node(const Node& n) {
  switch (n.kind) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return describe_bool(n.value.b);
    case Kind::Unsigned:
      return describe_unsigned(n.value.u);
    case Kind::Signed:
      return describe_signed(n.value.i);
    case Kind::Float:
      return describe_float(n.value.f);
    case Kind::String:
      return describe_string(n.text);
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return "value";
}

// Why the rules refuse the tag of `n` (which has a mismatch).
std::string tag_problem(const Node& n) {
  if (n.tag == "!") {
    return "the tag `!` names no type: write `!!str` for a text, or leave the tag out";
  }
  if (n.shape != Node::Shape::Scalar) return invalid_type(describe_node(n), n.mismatch);
  std::string found;
  if (n.plain) {
    found = n.text.empty() ? "empty value" : describe_string(n.text);
  } else {
    found = (n.block ? "block " : "quoted ") + describe_string(n.text);
  }
  return invalid_value(found, n.mismatch);
}

}  // namespace

Kind YamlSource::peek() {
  Impl& m = *impl_;
  m.at = m.pending;
  m.at_key = false;
  if (m.pending->mismatch) fail(tag_problem(*m.pending));
  return m.pending->kind;
}

void YamlSource::read_null() {
  peek();
  impl_->take();
}

bool YamlSource::read_bool() {
  peek();
  return impl_->take()->value.b;
}

std::uint64_t YamlSource::read_unsigned() {
  peek();
  return impl_->take()->value.u;
}

std::int64_t YamlSource::read_signed() {
  peek();
  return impl_->take()->value.i;
}

double YamlSource::read_float() {
  Kind k = peek();
  const Node* n = impl_->take();
  if (k == Kind::Unsigned) return static_cast<double>(n->value.u);
  if (k == Kind::Signed) return static_cast<double>(n->value.i);
  return n->value.f;
}

std::string YamlSource::read_string() {
  peek();
  return impl_->take()->text;
}

void YamlSource::begin_object() {
  Impl& m = *impl_;
  peek();
  if (m.stack.size() >= m.limits.max_depth) fail("recursion limit exceeded");
  m.stack.push_back({m.take()});
}

void YamlSource::begin_array() {
  begin_object();
}

std::optional<std::string_view> YamlSource::next_key() {
  Impl& m = *impl_;
  Impl::Frame& f = m.stack.back();
  const auto& children = f.node->children;
  if (f.next >= children.size()) {
    m.at = f.node;
    m.at_key = false;
    m.stack.pop_back();
    return std::nullopt;
  }
  const Node* key = children[f.next];
  const Node* value = children[f.next + 1];
  f.next += 2;
  m.at = key;
  m.at_key = true;
  if (key->shape != Node::Shape::Scalar) {
    fail(invalid_type(describe_node(*key), "field identifier"));
  }
  if (key->mismatch) fail(tag_problem(*key));
  if (++m.entered > m.budget) fail("alias expansion limit exceeded");
  f.key = key;
  m.pending = value;
  return std::string_view(key->text);
}

bool YamlSource::next_element() {
  Impl& m = *impl_;
  Impl::Frame& f = m.stack.back();
  const auto& children = f.node->children;
  if (f.next >= children.size()) {
    m.at = f.node;
    m.at_key = false;
    m.stack.pop_back();
    return false;
  }
  f.index = f.next;
  f.started = true;
  m.pending = children[f.next++];
  m.at = m.pending;
  m.at_key = false;
  if (++m.entered > m.budget) fail("alias expansion limit exceeded");
  return true;
}

void YamlSource::skip_value() {
  // A skipped value is never walked, so aliases under it cost nothing.
  Impl& m = *impl_;
  m.at = m.pending;
  m.at_key = false;
  m.take();
}

std::string YamlSource::consume_unexpected() {
  Impl& m = *impl_;
  m.at = m.pending;
  m.at_key = false;
  return describe_node(*m.take());
}

TagLookup YamlSource::find_tag(std::string_view key) {
  TagLookup result;
  const Node* n = impl_->pending;
  if (n->shape != Node::Shape::Mapping) return result;
  for (std::size_t i = 0; i + 1 < n->children.size(); i += 2) {
    const Node* k = n->children[i];
    if (k->shape != Node::Shape::Scalar || k->text != key) continue;
    if (result.status != TagLookup::Status::Missing) {
      result.status = TagLookup::Status::Duplicate;
      return result;
    }
    const Node* v = n->children[i + 1];
    if (v->shape == Node::Shape::Scalar && !v->mismatch) {
      result.status = TagLookup::Status::Found;
      result.value = v->text;
    } else {
      result.status = TagLookup::Status::NotString;
    }
  }
  return result;
}

std::string YamlSource::read_text() {
  Impl& m = *impl_;
  peek();
  if (m.pending->shape != Node::Shape::Scalar) fail_invalid_type("a string");
  return m.take()->text;
}

std::size_t YamlSource::read_unit_variant(std::span<const std::string_view> names) {
  Impl& m = *impl_;
  peek();
  const Node* n = m.pending;
  // A variant is named by a scalar ("done"), or by a local tag on a null
  // value ("!done", "!done ~"): the form YAML gives enum variants.
  if (n->shape != Node::Shape::Scalar) fail_invalid_type("a YAML tag starting with '!'");
  std::string_view name = n->text;
  if (n->local_tag) {
    if (!n->plain || yaml::resolve_plain(n->text).kind != Kind::Null) {
      fail(invalid_value(describe_string(n->text), "null"));
    }
    name = std::string_view(n->tag).substr(1);
  }
  m.take();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  fail(unknown_variant(name, names.data(), names.size()));
}

Source::RecordShape YamlSource::record_shape(std::string_view expected) {
  Impl& m = *impl_;
  const Node* n = m.pending;
  m.at = n;
  m.at_key = false;
  if (n->shape == Node::Shape::Mapping) return RecordShape::Object;
  if (n->shape == Node::Shape::Scalar && n->plain && n->text.empty() && n->tag.empty()) {
    m.take();
    return RecordShape::Empty;
  }
  // Records are mappings only: a sequence is no positional record here.
  fail_invalid_type(expected);
}

void YamlSource::read_value(YamlValue& out) {
  Impl& m = *impl_;
  peek();
  const Node* root = m.take();
  // Copies `n` into `v`; aliases are copied too, within the node budget.
  // Errors below `root` name their path in m.sub_path.
  auto copy = [&](auto& self, const Node& n, YamlValue& v, std::size_t depth) -> void {
    m.at = &n;
    m.at_key = false;
    if (depth > m.limits.max_depth) fail("recursion limit exceeded");
    if (n.mismatch) fail(tag_problem(n));
    switch (n.shape) {
      case Node::Shape::Scalar:
        v = n.plain ? YamlValue::plain(n.text) : YamlValue::text(n.text);
        break;
      case Node::Shape::Sequence:
        v = YamlValue::sequence();
        v.items().resize(n.children.size());
        for (std::size_t i = 0; i < n.children.size(); ++i) {
          m.sub_path.push_back("[" + std::to_string(i) + "]");
          if (++m.entered > m.budget) {
            m.at = n.children[i];
            fail("alias expansion limit exceeded");
          }
          self(self, *n.children[i], v.items()[i], depth + 1);
          m.sub_path.pop_back();
        }
        break;
      case Node::Shape::Mapping:
        v = YamlValue::mapping();
        v.entries().reserve(n.children.size() / 2);
        for (std::size_t i = 0; i + 1 < n.children.size(); i += 2) {
          const Node& key = *n.children[i];
          m.at = &key;
          m.at_key = false;  // the path stops at the mapping: the key is not pushed yet
          if (key.shape != Node::Shape::Scalar) {
            fail(invalid_type(describe_node(key), "a scalar key"));
          }
          if (key.mismatch) fail(tag_problem(key));
          if (++m.entered > m.budget) fail("alias expansion limit exceeded");
          auto& entry = v.entries().emplace_back(key.text, YamlValue());
          m.sub_path.push_back(key.text);
          self(self, *n.children[i + 1], entry.second, depth + 1);
          m.sub_path.pop_back();
        }
        break;
    }
    if (!n.tag.empty()) v.set_tag(n.tag);
  };
  copy(copy, *root, out, m.stack.size() + 1);
  m.sub_path.clear();
}

}  // namespace tessaly::serial
