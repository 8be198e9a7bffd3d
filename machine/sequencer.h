// Phase 2 of a microinstruction: the next CMAR, chosen from SEQ, COND and
// ADRS, the flags, C and IR as the previous steps left them; and the 8-level
// CMAR stack of microprogram subroutines.
#pragma once

#include <cstdint>

#include "machine/ir_fields.h"
#include "machine/machine_state.h"
#include "machine/step_plan.h"
#include "machine/targets.h"
#include "machine/micro_codes.h"

[[gnu::cold, gnu::noinline]] void reportStackOverflow();   // error 14
[[gnu::cold, gnu::noinline]] void reportStackEmpty();      // error 2

// A defined condition (COND other than 6): whether the byte at
// conditionPlace is set, or for COND 5 and 7 clear.
[[gnu::always_inline]] inline bool conditionHolds(const MicroFields& f) {
    return (machineByte(f.conditionPlace) != 0) != ((f.plan & ConditionOnZero) != 0);
}

// The condition selected by COND: whether the byte at conditionPlace (ZER,
// NEG, CRY, OVR, T) is set, or for COND 5 and 7 (ConditionOnZero) clear (C
// itself, not the CZ flag, and the zero word: always). COND 6 is undefined:
// error 1, and the condition counts as false.
[[gnu::always_inline]] inline bool testCondition() {
    const MicroFields& f = machine.fields;
    if (f.COND == CondUndefined) [[unlikely]] {
        reportUndefinedCode();
        return false;
    }
    return conditionHolds(f);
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
    switch (f.SEQ) {
        case SeqCall:
            pushCmar();   // the jump is made even when the push was refused
            m.CMAR = jumpTargetOf(f.COND, f.ADRS);
            break;
        case SeqReturn:
            popCmar();
            break;
        case SeqDispatchOpcode:   // on IR bits 0-3
        case SeqDispatchIr45:     // on IR bits 4-5
        case SeqDispatchIr47:     // on IR bits 4-7
            m.CMAR = int32_t(dispatchAddress(f.SEQ, f.COND, f.ADRS, m.IR));
            break;
        default:   // 9-14: CMAR stays, so a continued run retries this step
            reportUndefinedCode();
            break;
    }
}

// The address SEQ 3, 4 and 8 go to from `cmar` once their condition is
// known: SEQ 3 goes to `pageTarget` (page + ADRS) when it holds and on to the
// next word when not; SEQ 4 goes on when it holds and to the page when not;
// SEQ 8 restarts at 0 when it holds and goes to the page when not.
[[gnu::always_inline]] inline int32_t branchAddress(uint8_t sequence, bool condition, int32_t cmar, int32_t pageTarget) {
    // A branch of the host as well, not a selection of the address by the
    // flag: the host then predicts where the microprogram goes (a loop's
    // branch goes the same way again and again) and starts on the next step
    // before the flag is known. Marked as the likely way, the jump to the
    // page is kept a branch by the compiler.
    const bool toPage = condition == (sequence == SeqBranchIfTrue);
    if (__builtin_expect_with_probability(toPage, true, 0.99)) return pageTarget;
    return sequence == SeqRestartIfTrue ? 0 : cmar + 1;
}

[[gnu::always_inline]] inline void branchOnCondition(bool condition, int32_t pageTarget) {
    MachineState& m = machine;
    m.CMAR = branchAddress(m.fields.SEQ, condition, m.CMAR, pageTarget);
}

[[gnu::always_inline]] inline void nextAddress() {
    MachineState& m = machine;
    const MicroFields& f = m.fields;
    if (f.SEQ == SeqNext) [[likely]] {
        m.CMAR += 1;
        return;
    }
    // page + ADRS, within the 512-word half of CM that holds CMAR.
    const int32_t pageTarget = pageTargetOf(m.CMAR, f.ADRS);
    switch (f.SEQ) {
        case SeqJump:
            m.CMAR = jumpTargetOf(f.COND, f.ADRS);
            break;
        case SeqBranchIfTrue:
        case SeqSkipIfTrue:
        case SeqRestartIfTrue:
            branchOnCondition(testCondition(), pageTarget);
            break;
        default:
            nextAddressOther();
            break;
    }
}
