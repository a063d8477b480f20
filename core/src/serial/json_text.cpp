#include "core/src/serial/json_text.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "core/src/serial/errors.h"
#include "core/src/text/utf8.h"

namespace tessaly::serial {

void Source::fail_invalid_type(std::string_view expected) {
  auto found = consume_unexpected();
  fail(invalid_type(found, expected));
}

// ---------------------------------------------------------------- reading

JsonTextSource::JsonTextSource(std::string_view text, std::size_t max_depth)
    : in_(text), max_depth_(max_depth) {}

void JsonTextSource::fail_at(std::string message, std::size_t pos) {
  if (pos > in_.size()) pos = in_.size();
  // `pos` counts the bytes up to and including the offending one; a line feed
  // that is itself the offender still belongs to the line it ends.
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i + 1 < pos; ++i) {
    if (in_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  throw SerialError(with_key_path(stack_, at_key_, std::move(message)), line, pos - line_start);
}

void JsonTextSource::raise(std::string message) {
  fail_at(std::move(message), pos_);
}

void JsonTextSource::skip_ws() {
  while (pos_ < in_.size()) {
    char c = in_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
}

void JsonTextSource::start_value() {
  at_key_ = false;
  skip_ws();
}

Kind JsonTextSource::peek() {
  start_value();
  if (pos_ >= in_.size()) fail_at("EOF while parsing a value", pos_);
  switch (in_[pos_]) {
    case 'n':
      return Kind::Null;
    case 't':
    case 'f':
      return Kind::Bool;
    case '"':
      return Kind::String;
    case '[':
      return Kind::Array;
    case '{':
      return Kind::Object;
    default:
      break;
  }
  char c = in_[pos_];
  if (c == '-' || (c >= '0' && c <= '9')) {
    scan_number();
    return number_kind_;
  }
  fail_at("expected value", pos_ + 1);
}

void JsonTextSource::expect_literal(std::string_view word) {
  for (char w : word) {
    if (pos_ >= in_.size()) fail_at("EOF while parsing a value", pos_);
    if (in_[pos_] != w) fail_at("expected ident", pos_ + 1);
    ++pos_;
  }
}

void JsonTextSource::read_null() {
  start_value();
  expect_literal("null");
}

bool JsonTextSource::read_bool() {
  start_value();
  if (pos_ < in_.size() && in_[pos_] == 't') {
    expect_literal("true");
    return true;
  }
  expect_literal("false");
  return false;
}

namespace {

// Whether a well-formed JSON number that a double cannot hold is too small
// (it then reads as zero, as it always has) rather than too large.
bool rounds_to_zero(std::string_view number) {
  std::size_t i = number[0] == '-' ? 1 : 0;
  auto is_digit = [&] { return i < number.size() && number[i] >= '0' && number[i] <= '9'; };
  // The power of ten of the first significant digit, before the exponent.
  long long magnitude = -1;
  bool significant = false;
  for (; is_digit(); ++i) {
    if (number[i] != '0') significant = true;
    if (significant) ++magnitude;
  }
  if (i < number.size() && number[i] == '.') {
    ++i;
    for (long long place = -1; is_digit() && !significant; ++i, --place) {
      if (number[i] != '0') {
        significant = true;
        magnitude = place;
      }
    }
    while (is_digit()) ++i;
  }
  long long exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    bool minus = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    // Saturates: far past what a double holds either way.
    for (; is_digit() && exponent < 1'000'000; ++i) exponent = exponent * 10 + (number[i] - '0');
    if (minus) exponent = -exponent;
  }
  return magnitude + exponent < 0;
}

}  // namespace

void JsonTextSource::scan_number() {
  if (number_cached_) return;
  std::size_t p = pos_;
  bool negative = false;
  if (in_[p] == '-') {
    negative = true;
    ++p;
  }
  auto digit = [&](std::size_t i) { return i < in_.size() && in_[i] >= '0' && in_[i] <= '9'; };
  if (!digit(p)) fail_at(p >= in_.size() ? "EOF while parsing a value" : "invalid number", p + 1);
  if (in_[p] == '0' && digit(p + 1)) fail_at("invalid number", p + 2);
  while (digit(p)) ++p;
  bool is_float = false;
  if (p < in_.size() && in_[p] == '.') {
    is_float = true;
    ++p;
    if (!digit(p)) fail_at(p >= in_.size() ? "EOF while parsing a value" : "invalid number", p + 1);
    while (digit(p)) ++p;
  }
  if (p < in_.size() && (in_[p] == 'e' || in_[p] == 'E')) {
    is_float = true;
    ++p;
    if (p < in_.size() && (in_[p] == '+' || in_[p] == '-')) ++p;
    if (!digit(p)) fail_at(p >= in_.size() ? "EOF while parsing a value" : "invalid number", p + 1);
    while (digit(p)) ++p;
  }
  const char* first = in_.data() + pos_;
  const char* last = in_.data() + p;
  if (!is_float) {
    if (negative) {
      auto [ptr, ec] = std::from_chars(first, last, number_i_);
      if (ec == std::errc()) {
        number_kind_ = number_i_ == 0 ? Kind::Unsigned : Kind::Signed;
        number_u_ = 0;
      } else {
        is_float = true;  // beyond 64 bits: held as a float, as JSON readers do
      }
    } else {
      auto [ptr, ec] = std::from_chars(first, last, number_u_);
      if (ec == std::errc()) {
        number_kind_ = Kind::Unsigned;
      } else {
        is_float = true;
      }
    }
  }
  if (is_float) {
    // from_chars, never strtod: strtod follows the locale, and under one with
    // a decimal comma "1.5" would read as 1.
    auto [ptr, ec] = std::from_chars(first, last, number_f_);
    if (ec == std::errc::result_out_of_range) {
      if (!rounds_to_zero(std::string_view(first, last - first))) {
        fail_at("number out of range", p);
      }
      number_f_ = negative ? -0.0 : 0.0;
    }
    number_kind_ = Kind::Float;
  }
  number_end_ = p;
  number_cached_ = true;
}

std::uint64_t JsonTextSource::read_unsigned() {
  peek();
  number_cached_ = false;
  pos_ = number_end_;
  return number_u_;
}

std::int64_t JsonTextSource::read_signed() {
  peek();
  number_cached_ = false;
  pos_ = number_end_;
  return number_i_;
}

double JsonTextSource::read_float() {
  peek();
  number_cached_ = false;
  pos_ = number_end_;
  if (number_kind_ == Kind::Unsigned) return static_cast<double>(number_u_);
  if (number_kind_ == Kind::Signed) return static_cast<double>(number_i_);
  return number_f_;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void JsonTextSource::parse_string_into(std::string& out, std::string_view what) {
  // At the opening quote.
  ++pos_;
  out.clear();
  for (;;) {
    std::size_t start = pos_;
    while (pos_ < in_.size()) {
      unsigned char c = static_cast<unsigned char>(in_[pos_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      if (c < 0x80) {
        ++pos_;
        continue;
      }
      // Refused here, with the place, rather than passed on to fail later
      // with none.
      std::size_t at = pos_;
      if (text::decode_utf8_checked(in_, pos_) == text::kBadByte) {
        fail_at(fmt::format("invalid UTF-8 (byte 0x{:02X}) in {}", c, what), at + 1);
      }
    }
    out.append(in_.data() + start, pos_ - start);
    if (pos_ >= in_.size()) fail_at("EOF while parsing a string", pos_);
    char c = in_[pos_];
    if (c == '"') {
      ++pos_;
      return;
    }
    if (c != '\\')
      fail_at("control character (\\u0000-\\u001F) found while parsing a string", pos_ + 1);
    ++pos_;
    if (pos_ >= in_.size()) fail_at("EOF while parsing a string", pos_);
    char e = in_[pos_++];
    switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        auto read_hex4 = [&]() -> std::uint32_t {
          std::uint32_t v = 0;
          for (int i = 0; i < 4; ++i) {
            if (pos_ >= in_.size()) fail_at("EOF while parsing a string", pos_);
            int h = hex_value(in_[pos_]);
            if (h < 0) fail_at("invalid escape", pos_ + 1);
            v = v * 16 + static_cast<std::uint32_t>(h);
            ++pos_;
          }
          return v;
        };
        std::uint32_t cp = read_hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail_at("lone leading surrogate in hex escape", pos_);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (pos_ + 1 >= in_.size() || in_[pos_] != '\\' || in_[pos_ + 1] != 'u') {
            fail_at("unexpected end of hex escape", pos_);
          }
          pos_ += 2;
          std::uint32_t low = read_hex4();
          if (low < 0xDC00 || low > 0xDFFF) fail_at("lone leading surrogate in hex escape", pos_);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        text::append_utf8(out, cp);
        break;
      }
      default:
        fail_at("invalid escape", pos_);
    }
  }
}

void JsonTextSource::skip_string() {
  std::string scratch;
  parse_string_into(scratch, "a string");
}

std::string JsonTextSource::read_string() {
  start_value();
  std::string out;
  parse_string_into(out, "a string");
  return out;
}

void JsonTextSource::push(bool object) {
  if (stack_.size() >= max_depth_) fail_at("recursion limit exceeded", pos_ + 1);
  Frame& f = stack_.emplace_back();
  f.object = object;
  ++pos_;
}

void JsonTextSource::begin_object() {
  start_value();
  push(true);
}

void JsonTextSource::begin_array() {
  start_value();
  push(false);
}

std::optional<std::string_view> JsonTextSource::next_key() {
  Frame& f = stack_.back();
  f.inside = false;  // the last member's value is read
  skip_ws();
  if (pos_ >= in_.size()) fail_at("EOF while parsing an object", pos_);
  if (f.first) {
    f.first = false;
    if (in_[pos_] == '}') {
      ++pos_;
      stack_.pop_back();
      return std::nullopt;
    }
  } else {
    if (in_[pos_] == '}') {
      ++pos_;
      stack_.pop_back();
      return std::nullopt;
    }
    if (in_[pos_] != ',') fail_at("expected `,` or `}`", pos_ + 1);
    ++pos_;
    skip_ws();
    if (pos_ < in_.size() && in_[pos_] == '}') fail_at("trailing comma", pos_ + 1);
  }
  if (pos_ >= in_.size()) fail_at("EOF while parsing an object", pos_);
  if (in_[pos_] != '"') fail_at("key must be a string", pos_ + 1);
  parse_string_into(f.key, "a key");
  skip_ws();
  if (pos_ >= in_.size()) fail_at("EOF while parsing an object", pos_);
  if (in_[pos_] != ':') fail_at("expected `:`", pos_ + 1);
  ++pos_;
  f.inside = true;
  at_key_ = true;
  return std::string_view(f.key);
}

bool JsonTextSource::next_element() {
  Frame& f = stack_.back();
  f.inside = false;  // the last element is read
  skip_ws();
  if (pos_ >= in_.size()) fail_at("EOF while parsing a list", pos_);
  if (in_[pos_] == ']') {
    ++pos_;
    stack_.pop_back();
    return false;
  }
  if (f.first) {
    f.first = false;
  } else {
    if (in_[pos_] != ',') fail_at("expected `,` or `]`", pos_ + 1);
    ++pos_;
    skip_ws();
    if (pos_ < in_.size() && in_[pos_] == ']') fail_at("trailing comma", pos_ + 1);
    ++f.index;
  }
  f.inside = true;
  return true;
}

void JsonTextSource::skip_value() {
  switch (peek()) {
    case Kind::Null:
      read_null();
      return;
    case Kind::Bool:
      read_bool();
      return;
    case Kind::Unsigned:
    case Kind::Signed:
    case Kind::Float:
      read_float();
      return;
    case Kind::String:
      skip_string();
      return;
    case Kind::Array:
      begin_array();
      while (next_element()) skip_value();
      return;
    case Kind::Object:
      begin_object();
      while (next_key()) skip_value();
      return;
  }
}

std::string JsonTextSource::consume_unexpected() {
  switch (peek()) {
    case Kind::Null:
      read_null();
      return "null";
    case Kind::Bool:
      return describe_bool(read_bool());
    case Kind::Unsigned:
      return describe_unsigned(read_unsigned());
    case Kind::Signed:
      return describe_signed(read_signed());
    case Kind::Float:
      return describe_float(read_float());
    case Kind::String:
      return describe_string(read_string());
    case Kind::Array:
      skip_value();
      return "sequence";
    case Kind::Object:
      skip_value();
      return "map";
  }
  return "value";
}

TagLookup JsonTextSource::find_tag(std::string_view key) {
  // Look ahead through the object, then return to where we were.
  auto saved_pos = pos_;
  auto saved_stack = stack_;
  bool saved_at_key = at_key_;
  TagLookup result;
  begin_object();
  while (auto k = next_key()) {
    if (*k != key) {
      skip_value();
      continue;
    }
    if (result.status != TagLookup::Status::Missing) {
      result.status = TagLookup::Status::Duplicate;
      break;
    }
    if (peek() == Kind::String) {
      result.value = read_string();
      result.status = TagLookup::Status::Found;
    } else {
      skip_value();
      result.status = TagLookup::Status::NotString;
    }
  }
  pos_ = saved_pos;
  stack_ = std::move(saved_stack);
  at_key_ = saved_at_key;
  number_cached_ = false;
  return result;
}

void JsonTextSource::finish() {
  skip_ws();
  if (pos_ < in_.size()) fail_at("trailing characters", pos_ + 1);
}

// ---------------------------------------------------------------- writing

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // A text that is not UTF-8 would make a file the reader refuses: the
      // write fails instead, and the file on disk stays as it was.
      std::size_t next = i;
      if (text::decode_utf8_checked(s, next) == text::kBadByte) {
        throw SerialError(fmt::format(
            "cannot write a text that is not valid UTF-8 (byte 0x{:02X} at byte {}) as JSON", c,
            i + 1));
      }
      i = next - 1;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + start, i - start);
    start = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(s.data() + start, s.size() - start);
  out += '"';
}

JsonTextSink::JsonTextSink(std::string& out, JsonStyle style) : out_(out), style_(style) {}

void JsonTextSink::newline_indent() {
  if (style_.indent <= 0) return;
  out_ += '\n';
  out_.append(levels_.size() * static_cast<std::size_t>(style_.indent), ' ');
}

void JsonTextSink::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& l = levels_.back();
  if (!l.empty) out_ += ',';
  l.empty = false;
  newline_indent();
}

void JsonTextSink::write_null() {
  before_value();
  out_ += "null";
}

void JsonTextSink::write_bool(bool v) {
  before_value();
  out_ += v ? "true" : "false";
}

void JsonTextSink::write_unsigned(std::uint64_t v) {
  before_value();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, end);
}

void JsonTextSink::write_signed(std::int64_t v) {
  before_value();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, end);
}

void JsonTextSink::write_float(double v) {
  before_value();
  if (!std::isfinite(v)) {
    out_ += "null";  // JSON has no infinities or NaN
    return;
  }
  out_ += format_double(v);
}

void JsonTextSink::write_string(std::string_view v) {
  before_value();
  append_json_string(out_, v);
}

void JsonTextSink::begin_object() {
  before_value();
  out_ += '{';
  levels_.push_back({true});
}

void JsonTextSink::key(std::string_view k) {
  Level& l = levels_.back();
  if (!l.empty) out_ += ',';
  l.empty = false;
  newline_indent();
  append_json_string(out_, k);
  out_ += style_.indent > 0 ? ": " : ":";
  after_key_ = true;
}

void JsonTextSink::close(char c) {
  bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty) newline_indent();
  out_ += c;
}

void JsonTextSink::end_object() {
  close('}');
}

void JsonTextSink::begin_array() {
  before_value();
  out_ += '[';
  levels_.push_back({false});
}

void JsonTextSink::end_array() {
  close(']');
}

}  // namespace tessaly::serial
