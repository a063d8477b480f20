// How plain YAML scalars read under the YAML 1.2 core schema, shared by the
// reader (which resolves them) and the writer (which quotes every text that
// would not read back as the same text).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/src/serial/source.h"

namespace tessaly::serial::yaml {

// The syntactic form of a plain scalar.
enum class PlainForm : std::uint8_t {
  Null,         // "", "~", "null", "Null", "NULL"
  Bool,         // true, True, TRUE, false, False, FALSE
  Int,          // [-+]?[0-9]+ without a leading zero, or [-+]?0x.., 0o.., 0b..
  Float,        // [-+]?(.5 | 5 | 5. | 5.5)(e[-+]?5)?, [-+]?.inf, .nan (three casings each)
  LeadingZero,  // [-+]?0[0-9]+: text here, but an octal number to older readers
  String,
};

PlainForm plain_form(std::string_view text);

// The value of a plain scalar. Integers beyond 64 bits become floats (decimal)
// or text (hex, octal, binary); floats beyond the double range become text.
struct Resolved {
  Kind kind = Kind::String;  // Null, Bool, Unsigned, Signed, Float or String
  bool b = false;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

Resolved resolve_plain(std::string_view text);

// The kind of any scalar: a plain one untagged is resolved; a quoted or block
// one, or one with a local or the text tag, is text; the standard null,
// boolean, integer and float tags ask for that kind, and when the text is not
// one, `mismatch` is set to what was asked ("null", "a boolean", ...) and the
// scalar counts as text.
Resolved resolve_scalar(std::string_view text, bool plain, std::string_view tag,
                        const char** mismatch = nullptr);

// The prefix of the standard tags ("!!str" stands for it + "str").
inline constexpr std::string_view kStandardTagPrefix = "tag:yaml.org,2002:";

}  // namespace tessaly::serial::yaml
