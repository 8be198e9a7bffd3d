#include "machine/fetch_decode.h"

#include "console/errors.h"
#include "machine/step_plan.h"

void fetchOutsideCM() {
    checkCMAddress(machine.CMAR);   // reports error 4
    // The all-ones word: zero on the buses, no flag, store or transfer
    // request, and CMAR moves on by one.
    machine.MIR = cmWordMask;
    machine.fields = decodeMicroWord(cmWordMask);
}
