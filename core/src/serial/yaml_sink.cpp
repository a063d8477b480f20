#include "core/src/serial/yaml_sink.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/src/serial/yaml_resolve.h"
#include "core/src/serial/yaml_value.h"
#include "core/src/text/utf8.h"

namespace tessaly::serial {
namespace {

// Keys longer than this as written (bytes, so never fewer than characters)
// take the explicit "? key" form: readers limit implicit keys to 1024
// characters.
constexpr std::size_t kMaxImplicitKey = 1000;

constexpr std::int32_t kInvalid = -1;

// Decodes the code point at `i` and moves past it; kInvalid (moving one byte)
// for bytes that are not well-formed UTF-8.
std::int32_t next_code_point(std::string_view s, std::size_t& i) {
  const char32_t c = text::decode_utf8_checked(s, i);
  return c == text::kBadByte ? kInvalid : static_cast<std::int32_t>(c);
}

// Characters a YAML reader refuses raw, or takes for line breaks.
bool needs_escape(std::int32_t cp) {
  if (cp == '\t' || cp == '\n') return false;
  return cp == kInvalid || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 ||
         cp == 0x2029 || cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Whether `s` can stand as a plain scalar at all, whatever it would mean.
bool plain_syntax(std::string_view s) {
  if (s.empty()) return false;
  if (is_blank(s.front()) || is_blank(s.back())) return false;
  switch (s.front()) {
    case '#':
    case ',':
    case '[':
    case ']':
    case '{':
    case '}':
    case '&':
    case '*':
    case '!':
    case '|':
    case '>':
    case '%':
    case '@':
    case '`':
    case '\'':
    case '"':
      return false;
    case '-':
    case '?':
    case ':':
      if (s.size() == 1 || is_blank(s[1])) return false;
      break;
    default:
      break;
  }
  if (s.starts_with("---") || s.starts_with("...")) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ':' && (i + 1 == s.size() || is_blank(s[i + 1]))) return false;
    if (s[i] == '#' && i > 0 && is_blank(s[i - 1])) return false;
  }
  return true;
}

// Whether `s` written plain reads back as the same text.
bool plain_safe(std::string_view s) {
  return plain_syntax(s) && yaml::plain_form(s) == yaml::PlainForm::String;
}

struct Scan {
  bool escape = false;             // a character that must be escaped
  bool newline = false;            // a line feed
  bool blank_at_line_end = false;  // a space or tab before a line feed or at the end
};

Scan scan(std::string_view s) {
  Scan r;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20 ||
        c == 0x7F) {
      if (c == '\n') {
        r.newline = true;
        if (i > 0 && is_blank(s[i - 1])) r.blank_at_line_end = true;
      }
      if (needs_escape(next_code_point(s, i))) r.escape = true;
      continue;
    }
    ++i;
  }
  if (!s.empty() && is_blank(s.back())) r.blank_at_line_end = true;
  return r;
}

TextStyle style_of(std::string_view s, bool allow_block) {
  Scan sc = scan(s);
  if (sc.escape) return TextStyle::DoubleQuoted;
  if (sc.newline) {
    bool only_breaks = s.find_first_not_of('\n') == std::string_view::npos;
    if (allow_block && !sc.blank_at_line_end && !only_breaks) return TextStyle::Literal;
    return TextStyle::DoubleQuoted;
  }
  return plain_safe(s) ? TextStyle::Plain : TextStyle::SingleQuoted;
}

void append_single_quoted(std::string& out, std::string_view s) {
  out += '\'';
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
}

void append_double_quoted(std::string& out, std::string_view s, bool escape_tabs = true) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t start = i;
    std::int32_t cp = next_code_point(s, i);
    switch (cp) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\0':
        out += "\\0";
        continue;
      case '\a':
        out += "\\a";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\t':
        if (escape_tabs) {
          out += "\\t";
        } else {
          out += '\t';
        }
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\v':
        out += "\\v";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case 0x1B:
        out += "\\e";
        continue;
      case 0x85:
        out += "\\N";
        continue;
      case 0x2028:
        out += "\\L";
        continue;
      case 0x2029:
        out += "\\P";
        continue;
      case kInvalid:
        out += "\xEF\xBF\xBD";
        continue;  // U+FFFD
      default:
        break;
    }
    if (needs_escape(cp)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, cp <= 0xFF ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(cp));
      out += buf;
    } else {
      out.append(s.data() + start, i - start);
    }
  }
  out += '"';
}

// A one-line form of a text (no block), for keys and inline values.
void append_flow_text(std::string& out, std::string_view s, TextStyle style) {
  switch (style) {
    case TextStyle::Plain:
      out += s;
      break;
    case TextStyle::SingleQuoted:
      append_single_quoted(out, s);
      break;
    default:
      append_double_quoted(out, s);
      break;
  }
}

// A tag's characters as a tag may hold them: the rest %-escaped, which the
// reader undoes.
std::string escape_tag_chars(std::string_view s) {
  static constexpr std::string_view kSafe = "-;/?:@&=+$_.~*'()";
  std::string out;
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kSafe.find(c) != std::string_view::npos) {
      out += c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    }
  }
  return out;
}

// How a tag is written: "!!str" for the standard ones, "!name" for local
// ones, and the verbatim form for the rest.
std::string tag_text(std::string_view tag) {
  if (tag.empty() || tag == "!") return std::string(tag);
  if (tag[0] == '!') return "!" + escape_tag_chars(tag.substr(1));
  if (tag.starts_with(yaml::kStandardTagPrefix) && tag.size() > yaml::kStandardTagPrefix.size()) {
    return "!!" + escape_tag_chars(tag.substr(yaml::kStandardTagPrefix.size()));
  }
  return "!<" + escape_tag_chars(tag) + ">";
}

}  // namespace

std::string yaml_double_quoted(std::string_view text, bool escape_tabs) {
  std::string out;
  out.reserve(text.size() + 2);
  append_double_quoted(out, text, escape_tabs);
  return out;
}

TextStyle yaml_text_style(std::string_view text) {
  return style_of(text, true);
}

std::string format_yaml_float(double v) {
  if (std::isnan(v)) return ".nan";
  if (std::isinf(v)) return v > 0 ? ".inf" : "-.inf";
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));  // "-1.5e-07"
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
  double magnitude = std::fabs(v);
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    if (exponent >= 0) {
      auto whole = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += ".0";
      } else {
        out += digits.substr(0, whole);
        out += '.';
        out += digits.substr(whole);
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += 'e';
  out += std::to_string(exponent);
  return out;
}

// ---------------------------------------------------------------- layout

YamlSink::YamlSink(std::string& out) : out_(out) {}

YamlSink::Place YamlSink::begin_value() {
  if (after_key_) {
    after_key_ = false;
    return {Where::AfterKey, key_indent_};
  }
  if (!frames_.empty() && !frames_.back().mapping) {
    Frame& f = frames_.back();
    if (f.count > 0 || f.open == Open::Top) {
      indent(f.count > 0 ? f.indent : 0);
    } else if (f.open == Open::AfterKey) {
      out_ += '\n';
      indent(f.indent);
    }
    out_ += "- ";
    ++f.count;
    return {Where::AfterDash, f.indent + 2};
  }
  return {Where::Top, 0};
}

void YamlSink::put_scalar(Place place, std::string_view tag, std::string_view repr) {
  block_end_ = YamlBlockEnd::None;
  // An empty value alone would be no document at all.
  if (place.where == Where::Top && tag.empty() && repr.empty()) repr = "null";
  if (place.where == Where::AfterKey && (!tag.empty() || !repr.empty())) out_ += ' ';
  if (place.where == Where::AfterDash && tag.empty() && repr.empty()) out_.pop_back();  // "-"
  out_ += tag;
  if (!tag.empty() && !repr.empty()) out_ += ' ';
  out_ += repr;
  out_ += '\n';
}

void YamlSink::put_text(std::string_view tag, std::string_view text) {
  Place place = begin_value();
  TextStyle style = style_of(text, true);
  if (style != TextStyle::Literal) {
    std::string repr;
    repr.reserve(text.size() + 2);
    append_flow_text(repr, text, style);
    put_scalar(place, tag, repr);
    return;
  }
  std::size_t trailing = text.size() - (text.find_last_not_of('\n') + 1);
  std::string_view body = text.substr(0, text.size() - trailing);
  std::size_t first = body.find_first_not_of('\n');
  // The block's indentation is taken from its first line that is not empty
  // unless stated: a space there would count as indentation, and a tab where
  // indentation is still being measured is refused.
  std::string header = is_blank(body[first]) ? "|2" : "|";
  header += trailing == 0 ? "-" : trailing == 1 ? "" : "+";
  put_scalar(place, tag, header);
  std::size_t content = place.where == Where::AfterDash ? place.indent : place.indent + 2;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = body.find('\n', start);
    std::string_view line =
        body.substr(start, end == std::string_view::npos ? body.npos : end - start);
    if (!line.empty()) {
      indent(content);
      out_ += line;
    }
    out_ += '\n';
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (trailing > 1) out_.append(trailing - 1, '\n');
  block_end_ = trailing > 1 ? YamlBlockEnd::KeptBlock : YamlBlockEnd::Block;
}

void YamlSink::open(bool mapping, std::string_view tag) {
  block_end_ = YamlBlockEnd::None;
  Place place = begin_value();
  Open how = Open::Top;
  std::size_t at = 0;
  switch (place.where) {
    case Where::AfterKey:
      if (!tag.empty()) out_ += ' ';
      how = Open::AfterKey;
      // A sequence's dashes stand at its key's indentation.
      at = mapping ? place.indent + 2 : place.indent;
      break;
    case Where::AfterDash:
      // The first entry shares the dash's line, unless a tag stands there.
      how = tag.empty() ? Open::Inline : Open::AfterKey;
      at = place.indent;
      break;
    case Where::Top:
      how = tag.empty() ? Open::Top : Open::AfterKey;
      break;
  }
  out_ += tag;
  frames_.push_back({mapping, at, 0, how});
}

void YamlSink::close() {
  Frame f = frames_.back();
  frames_.pop_back();
  if (f.count > 0) return;
  block_end_ = YamlBlockEnd::None;
  if (f.open == Open::AfterKey) out_ += ' ';
  out_ += f.mapping ? "{}\n" : "[]\n";
}

void YamlSink::key(std::string_view k) {
  Frame& f = frames_.back();
  if (f.count > 0) {
    indent(f.indent);
  } else if (f.open == Open::AfterKey) {
    out_ += '\n';
    indent(f.indent);
  }
  ++f.count;
  key_begin_ = out_.size();
  last_key_ = k;
  after_key_ = true;
  key_indent_ = f.indent;
  put_key(k, nullptr);
}

void YamlSink::put_key(std::string_view k, const YamlValue* form) {
  std::string written;
  if (form && !form->alias().empty()) {
    // "*name :" when the anchor was written before with this key.
    if (const YamlValue* target = find_anchor(form->alias()); target && *target == *form) {
      written = "*" + form->alias() + " ";
    }
  }
  if (written.empty()) {
    if (form) {
      written = properties(*form);
      if (!written.empty()) written += ' ';
    }
    bool plain = form && form->is_plain() && plain_syntax(k) && !scan(k).escape &&
                 k.find('\n') == std::string_view::npos;
    if (plain) {
      written += k;
    } else {
      append_flow_text(written, k, style_of(k, false));
    }
    if (form && form->alias().empty() && !form->anchor().empty()) {
      anchors_.emplace_back(form->anchor(), form);
    }
  }
  // The limit counts the key as written, escapes included.
  if (written.size() > kMaxImplicitKey) {
    out_ += "? ";
    out_ += written;
    out_ += '\n';
    indent(key_indent_);
  } else {
    out_ += written;
  }
  out_ += ':';
}

const YamlValue* YamlSink::find_anchor(std::string_view name) const {
  for (auto it = anchors_.rbegin(); it != anchors_.rend(); ++it) {
    if (it->first == name) return it->second;
  }
  return nullptr;
}

void YamlSink::note_anchors(const YamlValue& v) {
  if (!v.alias().empty()) return;  // a copy defines nothing
  for (const auto& item : v.items()) note_anchors(item);
  for (const auto& [k, value] : v.entries()) {
    if (value.key_ && value.key_->alias().empty() && !value.key_->anchor().empty()) {
      anchors_.emplace_back(value.key_->anchor(), value.key_.get());
    }
    note_anchors(value);
  }
  if (!v.anchor().empty()) anchors_.emplace_back(v.anchor(), &v);
}

bool YamlSink::aliases_hold(const YamlValue& v, std::vector<std::string_view>& defined) const {
  auto holds = [&](const std::string& alias, const YamlValue& copy) {
    if (std::find(defined.begin(), defined.end(), alias) != defined.end()) return true;
    const YamlValue* target = find_anchor(alias);
    return target && *target == copy;
  };
  if (!v.alias().empty()) return holds(v.alias(), v);
  for (const auto& item : v.items()) {
    if (!aliases_hold(item, defined)) return false;
  }
  for (const auto& [k, value] : v.entries()) {
    if (value.key_ && !value.key_->alias().empty() && !holds(value.key_->alias(), *value.key_)) {
      return false;
    }
    if (value.key_ && value.key_->alias().empty() && !value.key_->anchor().empty()) {
      defined.push_back(value.key_->anchor());
    }
    if (!aliases_hold(value, defined)) return false;
  }
  if (!v.anchor().empty()) defined.push_back(v.anchor());
  return true;
}

bool YamlSink::write_verbatim(const YamlValue& v) {
  const auto& lines = v.verbatim_;
  if (!lines || frames_.size() != 1 || frames_[0].open != Open::Top || frames_[0].indent != 0 ||
      lines->key != last_key_) {
    return false;
  }
  // The aliases in the lines must name what they named when read.
  std::vector<std::string_view> defined;
  if (const YamlValue* k = v.key_.get()) {
    if (!k->alias().empty()) {
      const YamlValue* target = find_anchor(k->alias());
      if (!target || !(*target == *k)) return false;
    } else if (!k->anchor().empty()) {
      defined.push_back(k->anchor());
    }
  }
  if (!aliases_hold(v, defined)) return false;
  out_.resize(key_begin_);
  out_ += yaml_lines_after(block_end_, lines->text);
  after_key_ = false;
  block_end_ = lines->block_end;
  if (v.key_ && v.key_->alias().empty() && !v.key_->anchor().empty()) {
    anchors_.emplace_back(v.key_->anchor(), v.key_.get());
  }
  note_anchors(v);
  return true;
}

void YamlSink::begin_object() {
  open(true, {});
}
void YamlSink::end_object() {
  close();
}
void YamlSink::begin_array() {
  open(false, {});
}
void YamlSink::end_array() {
  close();
}

void YamlSink::write_null() {
  put_scalar(begin_value(), {}, "null");
}

void YamlSink::write_bool(bool v) {
  put_scalar(begin_value(), {}, v ? "true" : "false");
}

void YamlSink::write_unsigned(std::uint64_t v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  put_scalar(begin_value(), {}, std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void YamlSink::write_signed(std::int64_t v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  put_scalar(begin_value(), {}, std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void YamlSink::write_float(double v) {
  put_scalar(begin_value(), {}, format_yaml_float(v));
}

void YamlSink::write_string(std::string_view v) {
  put_text({}, v);
}

std::string YamlSink::properties(const YamlValue& v) {
  std::string out;
  if (!v.anchor().empty()) out = "&" + v.anchor();
  std::string tag = tag_text(v.tag());
  if (!tag.empty()) {
    if (!out.empty()) out += ' ';
    out += tag;
  }
  return out;
}

void YamlSink::write_value(const YamlValue& v) {
  if (after_key_) {
    if (write_verbatim(v)) return;
    if (v.key_ && v.key_->scalar() == last_key_) {
      // The key goes back as it was written ("2023:", "!!str 7:", "&k key:").
      out_.resize(key_begin_);
      put_key(last_key_, v.key_.get());
    }
  }
  if (!v.alias().empty()) {
    if (const YamlValue* target = find_anchor(v.alias()); target && *target == v) {
      put_scalar(begin_value(), {}, "*" + v.alias());
      return;
    }
    // The anchor is not written before, or holds something else now: the
    // value itself, as a copy defines no anchor.
  }
  std::string tag = properties(v);
  switch (v.type()) {
    case YamlValue::Type::Scalar: {
      const char* mismatch = nullptr;
      auto r = yaml::resolve_scalar(v.scalar(), v.is_plain(), v.tag(), &mismatch);
      // A plain number, boolean or null goes back as written ("1.50", "~").
      bool one_line = v.scalar().find('\n') == std::string::npos;
      // A tag fixes what a plain scalar means, so "!!str 12" stays as it is.
      bool tagged_plain =
          !v.tag().empty() && one_line && plain_syntax(v.scalar()) && !scan(v.scalar()).escape;
      if (v.is_plain() && ((one_line && (r.kind != Kind::String || mismatch)) || tagged_plain)) {
        put_scalar(begin_value(), tag, v.scalar());
      } else if (!tag.empty() && v.scalar().empty() && v.is_plain()) {
        put_scalar(begin_value(), tag, {});  // "!done", "&a"
      } else {
        put_text(tag, v.scalar());
      }
      break;
    }
    case YamlValue::Type::Sequence:
      open(false, tag);
      for (const auto& item : v.items()) write_value(item);
      close();
      break;
    case YamlValue::Type::Mapping:
      open(true, tag);
      for (const auto& [k, value] : v.entries()) {
        key(k);
        write_value(value);
      }
      close();
      break;
  }
  if (v.alias().empty() && !v.anchor().empty()) anchors_.emplace_back(v.anchor(), &v);
}

}  // namespace tessaly::serial
