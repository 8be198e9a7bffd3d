// One step of the TORIX-5: the microinstruction at CMAR, executed in nine
// fixed phases. The order is part of the machine: a later phase sees what
// an earlier one wrote in the same step, an earlier one only what the
// previous step left. An error in a phase leaves that phase's outputs as
// they were; the remaining phases still run, so one step can report several
// errors, in phase order.
//
// The step and its phases are always inlined, so that a run loop in another
// file gets the whole step compiled into its own loop; only the rare paths
// (errors, device transfers, the overflow lamp) are calls. Each phase first
// tests its work bit in the plan of the decoded fields: when it is clear the
// phase has only its plain case to do (a source or destination at a place
// worked out when the word was decoded, nothing to shift or perform); the
// rest is in a switch. This is the definition of a step; the fast path of
// the run loops, which skips even those tests for most words, is in
// fast_step.h and must end in the same state.
#pragma once

#include "machine/buses_alu.h"
#include "machine/fetch_decode.h"
#include "machine/io_devices.h"
#include "machine/machine_state.h"
#include "machine/micro_codes.h"
#include "machine/sequencer.h"
#include "machine/shifter.h"
#include "machine/transfers.h"

// Halt with the overflow lamp: raises stopRequest, writes " OV LAMP ON !"
// on a line of its own and sets overflowLampLit.
[[gnu::cold, gnu::noinline]] void haltWithOverflowLamp();
// Set by every halt with the overflow lamp and cleared by no step: a program
// that runs the machine without reading the console clears it before a run
// and learns from it whether the lamp came on.
extern bool overflowLampLit;

// The special functions that act in phase 9 (SPEC 2-5 acted in earlier
// phases and do nothing here). Kept out of the run loops: most words have no
// special function, and inlined, its cases crowd the loop's registers. (Left
// to the compiler, whether it is inlined changes with unrelated code.)
[[gnu::noinline]] inline void performSpecial(uint8_t spec) {
    MachineState& m = machine;
    switch (spec) {
        case SpecDecrementC:
            decrementC();
            break;
        case SpecLoadFsr:
            loadFsr();
            break;
        case SpecLoadC:
            loadCFromRbus();
            break;
        case SpecIoInstruction:
            ioInstruction();
            break;
        case SpecSetT:
            m.T = 1;
            break;
        case SpecClearT:
            m.T = 0;
            break;
        case SpecStepIr45:
            stepIrField45();
            break;
        case SpecStepIr67:
            stepIrField67();
            break;
        case SpecBackIr67:
            backIrField67();
            break;
        case SpecHalt:
            m.stopRequest = true;
            break;
        case SpecHaltLamp:
            haltWithOverflowLamp();
            break;
        default:
            break;
    }
}

// The end of phase 9, whatever SPEC was: CZ from C.
[[gnu::always_inline]] inline void updateCZ() { machine.CZ = machine.C == 0; }

// Phase 9: the special function of SPEC (15 after RSRC 11), then CZ.
[[gnu::always_inline]] inline void specialFunction() {
    MachineState& m = machine;
    if (m.fields.plan & WorkSpecial) [[unlikely]] performSpecial(m.fields.SPEC);
    updateCZ();
}

// The nine phases, each looking at its fields.
[[gnu::always_inline]] inline void executePhases() {
    fetchAndDecode();    // 1: MIR := CM[CMAR], fields decoded
    nextAddress();       // 2: CMAR := next address (SEQ, COND, ADRS)
    driveLbus();         // 3: LBUS := source of LSRC; IOBUS := LBUS for SPEC 5
    driveRbus();         // 4: RBUS := source of RSRC
    transferPhase();     // 5: complete the pending memory and device transfers, MEMC
    aluOperate();        // 6: ABUS := LBUS op RBUS; ZER, NEG, CRY, OVR
    shiftOperate();      // 7: IR := LBUS for SPEC 4; SBUS := shifted ABUS
    storeSbus();         // 8: SDST := SBUS
    specialFunction();   // 9: SPEC; CZ := (C = 0)
}
