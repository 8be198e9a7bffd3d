// One step of the TORIX-5: executeMicroinstruction, defined inline in
// machine/cycle.h so that a run loop compiles the whole step into its loop.
// A caller runs steps as
//     while (!machine.stopRequest && ...) executeMicroinstruction();
#pragma once

#include "machine/cycle.h"
