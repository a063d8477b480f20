#include <cstdio>
#include <exception>

#include "core-lib/src/app/run.h"
#include "core/src/error.h"

int main(int argc, char** argv) {
  try {
    return tessaly::app::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", tessaly::describe(e).c_str());
    return 1;
  }
}
