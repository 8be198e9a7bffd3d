// One step of the TORIX-5: the nine phases of a microinstruction.
#pragma once

void executeMicroinstruction();
