// Credentials inside configuration records are written only in protected
// form and read back through it. A value written in the clear by an older
// build is still read (and protected at the next save). A protected value
// that cannot be unprotected here (a file copied from another user or
// machine) reads as absent, with a warning, instead of failing the whole file.
#pragma once

#include "core/src/serial/codec.h"

namespace tessaly::models::config {

extern const serial::StringTransform kCredential;

}  // namespace tessaly::models::config
