/*
 * Defines the machine record and keeps each CM word's decoded fields and step kind matched to its
 * raw word; decodedCopiesInStep rescans all of CM to confirm that match.
 */
#include "machine/machine_state.h"

#include <cstring>

#include "machine/fast_step.h"
#include "machine/step_plan.h"

MachineState machine;

void storeCM(int address, uint64_t word) {
    // Masked first, so CM and both derived copies come from the same bits.
    word &= cmWordMask;
    machine.CM[address] = word;
    machine.decodedCM[address] = decodeMicroWord(word);
    machine.stepKindCM[address] = stepKindOf(machine.decodedCM[address]);
}

bool decodedCopiesInStep() {
    for (int a = 0; a < memoryWords; ++a) {
        const MicroFields expected = decodeMicroWord(machine.CM[a]);
        if (std::memcmp(&machine.decodedCM[a], &expected, sizeof expected) != 0) return false;
        if (machine.stepKindCM[a] != stepKindOf(expected)) return false;
    }
    return true;
}
