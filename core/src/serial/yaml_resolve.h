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

// The kind of any scalar, by these rules:
// - untagged: a plain scalar is resolved as above; a quoted or block one is text;
// - `!!str`, a local tag ("!done") or any other tag: text;
// - `!!null`, `!!bool`, `!!int`, `!!float`: the scalar must be plain and its
//   text one of that kind's forms (`!!null` takes "~", null, Null and NULL, not
//   the empty value, which is null only untagged; `!!float` also takes integers);
// - `!!seq`, `!!map`: never a scalar;
// - the bare tag `!` names nothing and is refused.
// Where the rules refuse, `mismatch` is set to what was asked ("null",
// "a boolean", ..., kNamedTag for the bare tag) and the scalar counts as text.
Resolved resolve_scalar(std::string_view text, bool plain, std::string_view tag,
                        const char** mismatch = nullptr);

// The same rules for a sequence or a mapping: a scalar standard tag, `!!map`
// on a sequence, `!!seq` on a mapping and the bare tag are refused (what was
// asked is returned); none otherwise. Other tags are kept as they are.
const char* collection_mismatch(std::string_view tag, bool sequence);

// What the bare tag `!` is refused for.
inline constexpr const char* kNamedTag = "a tag with a name";

// The prefix of the standard tags ("!!str" stands for it + "str").
inline constexpr std::string_view kStandardTagPrefix = "tag:yaml.org,2002:";

}  // namespace tessaly::serial::yaml
