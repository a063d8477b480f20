// The engine's start-up context for a temporary home, for tests of code that
// takes the context (core and up; the platform tests use FakeHome alone).
#pragma once

#include "core/src/environment.h"
#include "test_support.h"

namespace tessaly::testing {

// A FakeHome and the context the engine would build from its variables
// (the real machine name, no PATH). Change `env` freely: nothing else sees it.
struct EngineHome : FakeHome {
  Environment env = make_environment(variables());
};

}  // namespace tessaly::testing
