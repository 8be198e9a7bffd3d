#include "machine/engine.h"

// The nine phases are built with the engine.
void executeMicroinstruction() {}
