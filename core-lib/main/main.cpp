#include <cstdio>
#include <exception>

#include "core-lib/src/app/run.h"
#include "core/src/environment.h"
#include "core/src/error.h"
#include "platform/src/environment.h"

int main(int argc, char** argv) {
  try {
    // The environment is read here, once; everything below takes this context.
    const tessaly::Environment env =
        tessaly::make_environment(tessaly::platform::read_process_environment());
    return tessaly::app::run(argc, argv, env);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", tessaly::describe(e).c_str());
    return 1;
  }
}
