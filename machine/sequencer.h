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

// The condition selected by COND. COND 6 is undefined: error 1, and the
// condition counts as false.
inline bool testCondition() {
    const MachineState& m = machine;
    switch (m.fields.COND) {
        case CondZER: return m.ZER != 0;
        case CondNEG: return m.NEG != 0;
        case CondCRY: return m.CRY != 0;
        case CondOVR: return m.OVR != 0;
        case CondT: return m.T != 0;
        case CondCounterZero: return m.C == 0;   // the counter itself, not CZ
        case CondAlways: return true;
        default:
            reportUndefinedCode();
            return false;
    }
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

[[gnu::always_inline]] inline void nextAddress() {
    MachineState& m = machine;
    const MicroFields& f = m.fields;
    // The common forms first, ahead of the table.
    if (f.SEQ == SeqNext) [[likely]] {
        m.CMAR += 1;
        return;
    }
    // The top three bits of a jump address are COND, so only COND 0 and 1
    // reach CM.
    auto jumpTarget = [&] { return f.COND * 0x200 + f.ADRS; };
    if (f.SEQ == SeqJump) {
        m.CMAR = jumpTarget();
        return;
    }
    // page + ADRS, within the 512-word half of CM that holds CMAR.
    auto pageTarget = [&] { return (m.CMAR & ~0x1FF) + f.ADRS; };
    // The IR dispatches add 800 for bit 26 of MIR, the low bit of COND.
    auto dispatchBase = [&] { return (f.COND & 1) * 0x800; };
    switch (f.SEQ) {
        case SeqCall:
            pushCmar();   // the jump is made even when the push was refused
            m.CMAR = jumpTarget();
            break;
        case SeqReturn:
            popCmar();
            break;
        case SeqBranchIfTrue:
            m.CMAR = testCondition() ? pageTarget() : m.CMAR + 1;
            break;
        case SeqSkipIfTrue:
            m.CMAR = testCondition() ? m.CMAR + 1 : pageTarget();
            break;
        case SeqDispatchOpcode:
            // MIR bits 32-39 (the low 8 bits of ADRS) x 10, + IR bits 0-3.
            m.CMAR = (f.ADRS & 0xFF) * 0x10 + irOpcode(m.IR);
            break;
        case SeqDispatchIr45:
            // MIR bits 31-37 x 10, + IR bits 4-5 x 4, + MIR bits 38-39.
            m.CMAR = dispatchBase() + (f.ADRS >> 2) * 0x10 + irField45(m.IR) * 4 + (f.ADRS & 3);
            break;
        case SeqDispatchIr47:
            // MIR bits 31-35 x 40, + IR bits 4-7 x 4, + MIR bits 38-39.
            m.CMAR = dispatchBase() + (f.ADRS >> 4) * 0x40 + irField47(m.IR) * 4 + (f.ADRS & 3);
            break;
        case SeqRestartIfTrue:
            m.CMAR = testCondition() ? 0 : pageTarget();
            break;
        default:   // 9-14: CMAR stays, so a continued run retries this step
            reportUndefinedCode();
            break;
    }
}
