#include "core/src/serial/yaml_source.h"

#include <yaml.h>

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

#include "core/src/serial/errors.h"
#include "core/src/serial/yaml_resolve.h"
#include "core/src/serial/yaml_value.h"
#include "core/src/text/utf8.h"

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
  std::string anchor;                 // the anchor it defines
  std::vector<const Node*> children;  // mappings: key, value, key, value, ...
  std::vector<bool> via_alias;        // children reached through an alias (sized lazily)

  bool child_via_alias(std::size_t i) const { return i < via_alias.size() && via_alias[i]; }
};

// What entering a node costs the budget: the scalar's text and the node.
constexpr std::size_t kNodeCost = 64;
std::size_t cost(const Node& n) {
  return n.text.size() + kNodeCost;
}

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
        } else if (!text::is_utf8_continuation(text_[i])) {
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

  std::string text;                         // as read, ending with a line break
  bool block_root = false;                  // the root is a block mapping
  bool directives = false;                  // %YAML or %TAG before the document
  std::vector<YamlEntryLines> entry_lines;  // the root's entries, when block_root
  std::optional<YamlSpans> spans;           // cut once, when asked

  const Node* pending = nullptr;  // the value the next read takes
  const Node* at = nullptr;       // where an error points
  bool at_key = false;            // `at` is a key: the path stops at its mapping
  std::vector<Frame> stack;
  std::vector<std::string> sub_path;  // below the stack, while read_value copies

  void build();
  // Takes the pending value; every read ends here.
  const Node* take() { return std::exchange(pending, nullptr); }
  // Counts entering `n` against the budget; false past it.
  bool charge(const Node* n);
  std::string over_budget() const;
  // How `key` was written, where the writer would write it otherwise.
  std::shared_ptr<const YamlValue> key_form(const Node& key, bool via_alias, bool inside_alias);
  const std::optional<YamlSpans>& entry_spans();
  // What a value of the root's entry `i` keeps of its lines, if anything.
  std::shared_ptr<const YamlValue::Verbatim> verbatim(std::size_t i);
};

namespace {

// The last line (0-based) a mark ends: a mark at the start of a line ends the
// line before it.
std::size_t last_line_of(const yaml_mark_t& mark) {
  return mark.column > 0 || mark.line == 0 ? mark.line : mark.line - 1;
}

// The byte where a mark stands: columns count characters.
std::size_t offset_of(std::string_view text, const std::vector<std::size_t>& line_starts,
                      const yaml_mark_t& mark) {
  if (mark.line >= line_starts.size()) return text.size();
  std::size_t i = line_starts[mark.line];
  for (std::size_t c = 0; c < mark.column && i < text.size(); ++c) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

struct BlockLines {
  std::size_t last_line;
  YamlBlockEnd end;
};

// Where a block scalar's own lines end. The reader takes the empty lines after
// its text into it; they are its text only when it keeps them ("|+"), and
// otherwise belong to what follows. A line of spaces is empty when it is no
// deeper than the block's indentation, which the header states relative to
// `parent` or the first line that is not empty sets.
BlockLines block_lines(std::string_view text, const std::vector<std::size_t>& line_starts,
                       const yaml_mark_t& start, const yaml_mark_t& end, std::size_t parent) {
  BlockLines out{last_line_of(end), YamlBlockEnd::Block};
  std::size_t i = offset_of(text, line_starts, start);
  if (i >= text.size() || (text[i] != '|' && text[i] != '>')) return out;
  std::size_t stated = 0;
  for (++i;
       i < text.size() && (text[i] == '+' || text[i] == '-' || (text[i] >= '1' && text[i] <= '9'));
       ++i) {
    if (text[i] == '+') out.end = YamlBlockEnd::KeptBlock;
    if (text[i] >= '1' && text[i] <= '9') stated = static_cast<std::size_t>(text[i] - '0');
  }
  if (out.end == YamlBlockEnd::KeptBlock) return out;
  auto line = [&](std::size_t l) {
    std::size_t from = line_starts[l];
    std::size_t to = l + 1 < line_starts.size() ? line_starts[l + 1] : text.size();
    return text.substr(from, to - from);
  };
  // Spaces before the end of the line, or none when something else follows.
  auto spaces_only = [](std::string_view l) -> std::optional<std::size_t> {
    std::size_t n = l.find_first_not_of(' ');
    if (n == std::string_view::npos) return l.size();
    std::string_view rest = l.substr(n);
    if (rest == "\n" || rest == "\r\n") return n;
    return std::nullopt;
  };
  std::size_t indent = parent + stated;
  if (stated == 0) {
    indent = parent + 1;
    for (std::size_t l = start.line + 1; l <= out.last_line && l < line_starts.size(); ++l) {
      std::string_view text_line = line(l);
      auto empty = spaces_only(text_line);
      if (!empty) {
        indent = std::max(indent, text_line.find_first_not_of(' '));
        break;
      }
      indent = std::max(indent, *empty);
    }
  }
  while (out.last_line > start.line && out.last_line < line_starts.size()) {
    auto empty = spaces_only(line(out.last_line));
    if (!empty || *empty > indent) break;
    --out.last_line;
  }
  return out;
}

}  // namespace

void YamlSource::Impl::build() {
  Parser parser(text);
  struct Open {
    Node* node;
    std::string anchor;
    bool flow;
    std::size_t column;  // where its entries stand (block collections)
  };
  std::vector<Open> open;  // containers being built
  std::unordered_map<std::string, const Node*> anchors;
  bool have_document = false;
  std::vector<std::size_t> line_starts;  // only for the headers of block scalars
  auto line_start_table = [&]() -> const std::vector<std::size_t>& {
    if (line_starts.empty()) {
      line_starts.push_back(0);
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') line_starts.push_back(i + 1);
      }
    }
    return line_starts;
  };

  auto make = [&](const yaml_mark_t& mark) -> Node& {
    Node& n = arena.emplace_back();
    n.line = mark.line + 1;
    n.column = mark.column + 1;
    return n;
  };
  // Every event inside the root block mapping extends the entry it is in.
  auto in_root = [&] { return block_root && !open.empty(); };
  auto extend = [&](std::size_t last_line, YamlBlockEnd block_end) {
    if (in_root() && !entry_lines.empty()) {
      auto& e = entry_lines.back();
      e.last_line = std::max(e.last_line, last_line);
      e.block_end = block_end;
    }
  };
  // Attaches `n` to the open collection; the caller extends the entry.
  auto attach = [&](const Node* n, const yaml_event_t& e, bool alias) {
    if (open.empty()) {
      root = n;
      return;
    }
    Node* parent = open.back().node;
    if (in_root() && open.size() == 1 && parent->children.size() % 2 == 0) {
      // A key of the root: a new entry starts.
      entry_lines.push_back(
          {n->text, e.start_mark.line, e.start_mark.column, e.start_mark.line, YamlBlockEnd::None});
    }
    parent->children.push_back(n);
    if (alias) {
      parent->via_alias.resize(parent->children.size());
      parent->via_alias.back() = true;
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
        directives =
            e.data.document_start.version_directive ||
            e.data.document_start.tag_directives.start != e.data.document_start.tag_directives.end;
        break;
      case YAML_SCALAR_EVENT: {
        Node& n = make(e.start_mark);
        n.text.assign(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
        n.tag = view(e.data.scalar.tag);
        n.anchor = view(e.data.scalar.anchor);
        n.plain = e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        n.block = e.data.scalar.style == YAML_LITERAL_SCALAR_STYLE ||
                  e.data.scalar.style == YAML_FOLDED_SCALAR_STYLE;
        n.local_tag = n.tag.size() > 1 && n.tag[0] == '!';
        n.value = yaml::resolve_scalar(n.text, n.plain, n.tag, &n.mismatch);
        n.kind = n.value.kind;
        attach(&n, e, false);
        if (n.block && in_root()) {
          auto lines =
              block_lines(text, line_start_table(), e.start_mark, e.end_mark, open.back().column);
          extend(lines.last_line, lines.end);
        } else {
          extend(last_line_of(e.end_mark), YamlBlockEnd::None);
        }
        if (!n.anchor.empty()) anchors[n.anchor] = &n;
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
        n.anchor = view(seq ? e.data.sequence_start.anchor : e.data.mapping_start.anchor);
        n.mismatch = yaml::collection_mismatch(n.tag, seq);
        bool flow = seq ? e.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE
                        : e.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE;
        if (open.empty()) block_root = !seq && !flow;
        attach(&n, e, false);
        extend(last_line_of(e.end_mark), YamlBlockEnd::None);
        // With properties the event starts at them, and its end stands
        // where the first entry (or the dash) does.
        bool props = !n.anchor.empty() || !n.tag.empty();
        open.push_back({&n, n.anchor, flow, props ? e.end_mark.column : e.start_mark.column});
        break;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        // A block collection ends where the next token starts, often the
        // next key: only a flow collection's end is its own.
        if (open.back().flow) extend(last_line_of(e.end_mark), YamlBlockEnd::None);
        // Anchors count once their node is whole, so an alias can never
        // point into the node that holds it.
        if (!open.back().anchor.empty()) anchors[open.back().anchor] = open.back().node;
        open.pop_back();
        break;
      case YAML_ALIAS_EVENT: {
        auto it = anchors.find(std::string(view(e.data.alias.anchor)));
        if (it == anchors.end()) fail_at("unknown anchor", e.start_mark);
        attach(it->second, e, true);
        extend(last_line_of(e.end_mark), YamlBlockEnd::None);
        break;
      }
      case YAML_STREAM_END_EVENT: {
        if (!have_document) fail_at("EOF while parsing a value", e.start_mark);
        std::size_t own = 0;
        for (const Node& n : arena) own += cost(n);
        std::size_t extra = limits.expansion_factor > 1 ? (limits.expansion_factor - 1) * own : 0;
        budget = own + std::clamp(extra, limits.expansion_floor, limits.expansion_ceiling);
        if (!block_root || directives) entry_lines.clear();
        return;
      }
      default:
        break;
    }
  }
}

bool YamlSource::Impl::charge(const Node* n) {
  entered += cost(*n);
  return entered <= budget;
}

std::string YamlSource::Impl::over_budget() const {
  return "alias expansion limit exceeded: the aliases expand this text past " +
         std::to_string(budget) + " bytes; write the repeated values out or use fewer aliases";
}

const std::optional<YamlSpans>& YamlSource::Impl::entry_spans() {
  if (!spans && block_root && !directives) spans = cut_yaml_entries(text, entry_lines);
  return spans;
}

std::shared_ptr<const YamlValue::Verbatim> YamlSource::Impl::verbatim(std::size_t i) {
  const auto& cut = entry_spans();
  if (!cut || i >= cut->entries.size() || !cut->entries[i].usable) return nullptr;
  const YamlEntrySpan& e = cut->entries[i];
  std::size_t end = e.own_end;
  // The last entry takes the comments that end the text.
  if (i + 1 == cut->entries.size() && cut->trailer_comments_only) end = text.size();
  auto v = std::make_shared<YamlValue::Verbatim>();
  v->key = e.key;
  v->text = text.substr(e.lead_begin, end - e.lead_begin);
  if (v->text.empty() || v->text.back() != '\n') return nullptr;
  v->block_end = e.block_end;
  return v;
}

YamlSource::YamlSource(std::string_view text, YamlLimits limits) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.limits = limits;
  m.text.reserve(text.size() + 1);
  m.text = text;
  // Front matter cut out of a note has lost the line break before its
  // closing line; without it a block scalar at the end would lose its last
  // line break ("|" would read as "|-").
  if (!m.text.empty() && m.text.back() != '\n') m.text += '\n';
  m.build();
  m.pending = m.root;
  m.at = m.root;
  m.entered = cost(*m.root);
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
  if (!m.charge(key)) fail(m.over_budget());
  f.key = key;
  m.pending = value;
  if (!m.charge(value)) {
    m.at = value;
    m.at_key = false;
    fail(m.over_budget());
  }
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
  if (!m.charge(m.pending)) fail(m.over_budget());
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

std::shared_ptr<const YamlValue> YamlSource::Impl::key_form(const Node& key, bool via_alias,
                                                            bool inside_alias) {
  bool read_otherwise = key.plain && yaml::plain_form(key.text) != yaml::PlainForm::String;
  bool anchored = !inside_alias && !via_alias && !key.anchor.empty();
  if (!read_otherwise && key.tag.empty() && !anchored && !via_alias) return nullptr;
  auto form = std::make_shared<YamlValue>(key.plain ? YamlValue::plain(key.text)
                                                    : YamlValue::text(key.text));
  form->tag_ = key.tag;
  if (anchored) form->anchor_ = key.anchor;
  if (via_alias) form->alias_ = key.anchor;
  return form;
}

void YamlSource::read_value(YamlValue& out) {
  Impl& m = *impl_;
  peek();
  const Node* root = m.take();
  m.sub_path.clear();
  // Copies `n` into `v`; aliases are copied too, within the budget, marked
  // with the anchor they name; the anchors inside such a copy define nothing.
  // Errors below `root` name their path in m.sub_path.
  auto copy = [&](auto& self, const Node& n, YamlValue& v, std::size_t depth, bool via_alias,
                  bool inside_alias) -> void {
    m.at = &n;
    m.at_key = false;
    if (depth > m.limits.max_depth) fail("recursion limit exceeded");
    if (n.mismatch) fail(tag_problem(n));
    inside_alias = inside_alias || via_alias;
    auto enter = [&](const Node* child) {
      if (!m.charge(child)) {
        m.at = child;
        fail(m.over_budget());
      }
    };
    switch (n.shape) {
      case Node::Shape::Scalar:
        v = n.plain ? YamlValue::plain(n.text) : YamlValue::text(n.text);
        break;
      case Node::Shape::Sequence:
        v = YamlValue::sequence();
        v.items_.resize(n.children.size());
        for (std::size_t i = 0; i < n.children.size(); ++i) {
          m.sub_path.push_back("[" + std::to_string(i) + "]");
          enter(n.children[i]);
          self(self, *n.children[i], v.items_[i], depth + 1, n.child_via_alias(i), inside_alias);
          m.sub_path.pop_back();
        }
        break;
      case Node::Shape::Mapping: {
        v = YamlValue::mapping();
        v.entries_.reserve(n.children.size() / 2);
        // The root's own entries keep their lines.
        bool root_entries = &n == m.root;
        for (std::size_t i = 0; i + 1 < n.children.size(); i += 2) {
          const Node& key = *n.children[i];
          m.at = &key;
          m.at_key = false;  // the path stops at the mapping: the key is not pushed yet
          if (key.shape != Node::Shape::Scalar) {
            fail(invalid_type(describe_node(key), "a scalar key"));
          }
          if (key.mismatch) fail(tag_problem(key));
          enter(&key);
          auto& entry = v.entries_.emplace_back(key.text, YamlValue());
          m.sub_path.push_back(key.text);
          enter(n.children[i + 1]);
          self(self, *n.children[i + 1], entry.second, depth + 1, n.child_via_alias(i + 1),
               inside_alias);
          m.sub_path.pop_back();
          entry.second.key_ = m.key_form(key, n.child_via_alias(i), inside_alias);
          if (root_entries) entry.second.verbatim_ = m.verbatim(i / 2);
        }
        break;
      }
    }
    v.tag_ = n.tag;
    if (via_alias) {
      v.alias_ = n.anchor;
    } else if (!inside_alias) {
      v.anchor_ = n.anchor;
    }
  };
  // Where `root` is itself the value of an entry of the root mapping, that
  // entry's key and lines go with it.
  bool via_alias = false;
  const YamlSource::Impl::Frame* entry = nullptr;
  if (!m.stack.empty()) {
    const auto& f = m.stack.back();
    if (f.node->shape == Node::Shape::Mapping && f.next >= 2) {
      via_alias = f.node->child_via_alias(f.next - 1);
      entry = &f;
    } else if (f.node->shape == Node::Shape::Sequence && f.started) {
      via_alias = f.node->child_via_alias(f.index);
    }
  }
  copy(copy, *root, out, m.stack.size() + 1, via_alias, false);
  if (entry) {
    out.key_ = m.key_form(*entry->key, entry->node->child_via_alias(entry->next - 2), false);
    if (entry->node == m.root) out.verbatim_ = m.verbatim(entry->next / 2 - 1);
  }
  m.sub_path.clear();
}

std::optional<YamlSpans> YamlSource::entry_spans() const {
  return impl_->entry_spans();
}

}  // namespace tessaly::serial
