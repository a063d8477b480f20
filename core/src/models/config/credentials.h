// Credentials inside configuration records.
//
// Stored form: every credential that is not empty is written sealed
// (platform::protect), whatever its text, so nothing a person entered stays in
// the clear, and reading opens exactly one layer. That holds for a clear text
// that itself starts with the protection marker too: it is sealed like any
// other and opens back to itself.
//
// Reading a stored text:
// - without the marker: a credential written in the clear by an older build;
//   it is taken as it is (and sealed at the next save);
// - with the marker, opening under this account's key: the opened text;
// - with the marker, not opening here: kept as it is, with a warning. It is
//   either a clear credential from an older build that happens to start with
//   the marker, or one sealed under another account's or computer's key, and
//   the two cannot be told apart. Taking it as absent would drop it at the
//   next save; kept, the first case stays right and the second stays
//   recoverable (the next save seals the text as it is, so the stored form is
//   again unambiguous). A service given the second kind refuses it, and the
//   person signs in again as before.
#pragma once

#include "core/src/serial/codec.h"

namespace tessaly::models::config {

extern const serial::StringTransform kCredential;

}  // namespace tessaly::models::config
