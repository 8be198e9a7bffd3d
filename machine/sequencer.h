// Phase 2 of a microinstruction: the next CMAR, chosen from SEQ, COND and
// ADRS, the flags, C and IR as the previous steps left them; and the 8-level
// CMAR stack of microprogram subroutines.
#pragma once

#include <cstdint>

#include "machine/ir_fields.h"
#include "machine/machine_state.h"
#include "machine/micro_codes.h"

[[gnu::cold, gnu::noinline]] void reportStackOverflow();   // error 14
[[gnu::cold, gnu::noinline]] void reportStackEmpty();      // error 2

// The flag each COND code tests: the condition is true when that byte is
// not 0, except for COND 5, which is true when C itself is 0 (the counter,
// not the CZ flag). COND 6 is undefined.
inline constexpr uint8_t alwaysTrue = 1;
inline constexpr const uint8_t* conditionFlags[8] = {
    &machine.ZER, &machine.NEG, &machine.CRY, &machine.OVR, &machine.T, &machine.C, nullptr, &alwaysTrue,
};

// The condition selected by COND. COND 6 is undefined: error 1, and the
// condition counts as false.
[[gnu::always_inline]] inline bool testCondition() {
    const uint8_t cond = machine.fields.COND;
    if (cond == CondUndefined) [[unlikely]] {
        reportUndefinedCode();
        return false;
    }
    return (*conditionFlags[cond] != 0) != (cond == CondCounterZero);
}

// Pushes the return address CMAR + 1; a full stack is left as it is.
inline void pushCmar() {
    MachineState& m = machine;
    if (m.cmarStackDepth < cmarStackLimit) [[likely]] {
        m.cmarStack[m.cmarStackDepth++] = m.CMAR + 1;
    } else {
        reportStackOverflow();
    }
}

// Pops the top return address into CMAR; on an empty stack CMAR stays.
inline void popCmar() {
    MachineState& m = machine;
    if (m.cmarStackDepth > 0) [[likely]] {
        m.CMAR = m.cmarStack[--m.cmarStackDepth];
    } else {
        reportStackEmpty();
    }
}

// SEQ 1, 2, 5-7 and the undefined 9-14.
inline void nextAddressOther() {
    MachineState& m = machine;
    const MicroFields& f = m.fields;
    // The IR dispatches add 800 for bit 26 of MIR, the low bit of COND.
    const int dispatchBase = (f.COND & 1) * 0x800;
    switch (f.SEQ) {
        case SeqCall:
            pushCmar();   // the jump is made even when the push was refused
            m.CMAR = f.COND * 0x200 + f.ADRS;
            break;
        case SeqReturn:
            popCmar();
            break;
        case SeqDispatchOpcode:
            // MIR bits 32-39 (the low 8 bits of ADRS) x 10, + IR bits 0-3.
            m.CMAR = (f.ADRS & 0xFF) * 0x10 + irOpcode(m.IR);
            break;
        case SeqDispatchIr45:
            // MIR bits 31-37 x 10, + IR bits 4-5 x 4, + MIR bits 38-39.
            m.CMAR = dispatchBase + (f.ADRS >> 2) * 0x10 + irField45(m.IR) * 4 + (f.ADRS & 3);
            break;
        case SeqDispatchIr47:
            // MIR bits 31-35 x 40, + IR bits 4-7 x 4, + MIR bits 38-39.
            m.CMAR = dispatchBase + (f.ADRS >> 4) * 0x40 + irField47(m.IR) * 4 + (f.ADRS & 3);
            break;
        default:   // 9-14: CMAR stays, so a continued run retries this step
            reportUndefinedCode();
            break;
    }
}

[[gnu::always_inline]] inline void nextAddress() {
    MachineState& m = machine;
    const MicroFields& f = m.fields;
    if (!(f.work & WorkSequence)) [[likely]] {   // SEQ 15
        m.CMAR += 1;
        return;
    }
    // page + ADRS, within the 512-word half of CM that holds CMAR.
    const int32_t pageTarget = (m.CMAR & ~0x1FF) + f.ADRS;
    switch (f.SEQ) {
        case SeqJump:
            // The top three bits of a jump address are COND, so only COND 0
            // and 1 reach CM.
            m.CMAR = f.COND * 0x200 + f.ADRS;
            break;
        case SeqBranchIfTrue:
            m.CMAR = testCondition() ? pageTarget : m.CMAR + 1;
            break;
        case SeqSkipIfTrue:
            m.CMAR = testCondition() ? m.CMAR + 1 : pageTarget;
            break;
        case SeqRestartIfTrue:
            m.CMAR = testCondition() ? 0 : pageTarget;
            break;
        default:
            nextAddressOther();
            break;
    }
}
