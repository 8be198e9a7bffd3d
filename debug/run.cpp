#include "debug/run.h"

// The R command is built with the run loop.
void runCommand() {}
