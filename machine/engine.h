// One step of the TORIX-5: executeMicroinstruction, defined inline in
// machine/fast_step.h (the nine phases it stands for are machine/cycle.h) so
// that a run loop compiles the whole step into its loop. A caller runs
// steps as
//     uint64_t address = cmarAddress();
//     while (!machine.stopRequest && ...) address = executeMicroinstructionAt(address);
#pragma once

#include "machine/fast_step.h"
