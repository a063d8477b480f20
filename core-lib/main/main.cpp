// The engine program. Everything it does lives in the engine's libraries;
// see core-lib/src/app/entry.h for the order of start-up and the exit
// statuses.
#include "core-lib/src/app/entry.h"

int main(int argc, char** argv) {
  return tessaly::app::run_engine(argc, argv);
}
