// Phase 1 of a microinstruction: fetch CM[CMAR] into MIR and decode it.
#pragma once

#include <cstdint>

#include "machine/machine_state.h"

// CMAR outside CM: error 4, and the all-ones word stands in for the fetch.
[[gnu::cold, gnu::noinline]] void fetchOutsideCM();

// The fetch from an address within CM. The fields come from decodedCM,
// which storeCM keeps in step with CM, so no step pays for splitting the
// 40-bit word again. Every step begins here or in fetchOutsideCM, and both
// rewrite `fields` whole: what a phase changed in them (RSRC 11 clears SPEC
// and the carry bits of the plan) lasts for the rest of that step only, and
// decodedCM is never changed by a step.
[[gnu::always_inline]] inline void fetchFromCM(uint64_t address) {
    MachineState& m = machine;
    m.MIR = m.CM[address];
    m.fields = m.decodedCM[address];
}

[[gnu::always_inline]] inline void fetchAndDecode() {
    const uint64_t address = cmarAddress();
    if (address < uint64_t(memoryWords)) [[likely]] {
        fetchFromCM(address);
    } else {
        fetchOutsideCM();
    }
}
