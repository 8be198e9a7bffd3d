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
// rest is in a switch. Most words of a microprogram have only plain cases in
// phases 3, 4 and 6-9: storeCM marks them with their step kind, and their steps call
// the plain cases and the code of their ALU function directly, without the
// tests.
#pragma once

#include "machine/buses_alu.h"
#include "machine/fetch_decode.h"
#include "machine/io_devices.h"
#include "machine/machine_state.h"
#include "machine/micro_codes.h"
#include "machine/sequencer.h"
#include "machine/shifter.h"
#include "machine/transfers.h"

// Halt with the overflow lamp: raises stopRequest and writes " OV LAMP ON !"
// on a line of its own.
[[gnu::cold, gnu::noinline]] void haltWithOverflowLamp();

// The special functions that act in phase 9 (SPEC 2-5 acted in earlier
// phases and do nothing here).
inline void performSpecial(uint8_t spec) {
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

// How phase 2 of a plain step finds the next address: by looking at SEQ,
// CMAR + 1 (stepPlainNext) or the branch on a defined condition
// (stepPlainBranch). The last two request no memory transfer either.
enum class PlainSequence { Any, Next, Branch };

// The nine phases of the microinstruction at `address` (within CM), whose
// phases 3, 4 and 6-9 have only their plain case to do (stepKindOf), with
// the ALU function known. `sequence` other than Any: phase 5 only completes
// what the previous step requested. `fromMemory`: LBUS takes the word read
// from MM.
template <uint8_t function, PlainSequence sequence, bool fromMemory>
[[gnu::always_inline]] inline void executePlainPhases(uint32_t address) {
    fetchFromCM(address);                 // 1
    if constexpr (sequence == PlainSequence::Next) {   // 2
        machine.CMAR = int32_t(address) + 1;
    } else if constexpr (sequence == PlainSequence::Branch) {
        const MicroFields& f = machine.fields;
        branchOnCondition(conditionHolds(f), int32_t(address & ~0x1FFu) + f.ADRS);
    } else {
        nextAddress();
    }
    if constexpr (fromMemory) {           // 3
        driveLbusFromMemory();
    } else {
        driveLbusPlain();
    }
    driveRbusPlain();                     // 4
    if constexpr (sequence == PlainSequence::Any) {   // 5
        transferPhase();
    } else {
        completeTransfers();
    }
    aluOperateAs<function, false>();      // 6: no carry-in
    shiftPlain();                         // 7
    storeSbusPlain();                     // 8
    updateCZ();                           // 9: no special function
}

// Leaves CMAR at the microinstruction that follows; errors and halts raise
// stopRequest, which the caller tests after the step. The kind of the word at
// CMAR, worked out when it was stored, picks the code of the step; a CMAR
// outside CM takes the nine phases, whose fetch reports it.
[[gnu::always_inline]] inline void executeMicroinstruction() {
    MachineState& m = machine;
    const uint32_t address = uint32_t(m.CMAR);   // a negative CMAR fails the test too
    const uint8_t kind = address < uint32_t(memoryWords) ? m.stepKindCM[address] : uint8_t(StepPhases);
    using enum PlainSequence;
    constexpr uint8_t next = stepPlainNext;
    constexpr uint8_t branch = stepPlainBranch;
    constexpr uint8_t memory = stepPlainMemory;
    switch (kind) {
        case StepPlainAdd: executePlainPhases<AlufAdd, Any, false>(address); break;
        case StepPlainSub: executePlainPhases<AlufSub, Any, false>(address); break;
        case StepPlainAnd: executePlainPhases<AlufAnd, Any, false>(address); break;
        case StepPlainOr: executePlainPhases<AlufOr, Any, false>(address); break;
        case StepPlainXor: executePlainPhases<AlufXor, Any, false>(address); break;
        case StepPlainPass: executePlainPhases<AlufPass, Any, false>(address); break;
        case next + StepPlainAdd: executePlainPhases<AlufAdd, Next, false>(address); break;
        case next + StepPlainSub: executePlainPhases<AlufSub, Next, false>(address); break;
        case next + StepPlainAnd: executePlainPhases<AlufAnd, Next, false>(address); break;
        case next + StepPlainOr: executePlainPhases<AlufOr, Next, false>(address); break;
        case next + StepPlainXor: executePlainPhases<AlufXor, Next, false>(address); break;
        case next + StepPlainPass: executePlainPhases<AlufPass, Next, false>(address); break;
        case branch + StepPlainAdd: executePlainPhases<AlufAdd, Branch, false>(address); break;
        case branch + StepPlainSub: executePlainPhases<AlufSub, Branch, false>(address); break;
        case branch + StepPlainAnd: executePlainPhases<AlufAnd, Branch, false>(address); break;
        case branch + StepPlainOr: executePlainPhases<AlufOr, Branch, false>(address); break;
        case branch + StepPlainXor: executePlainPhases<AlufXor, Branch, false>(address); break;
        case branch + StepPlainPass: executePlainPhases<AlufPass, Branch, false>(address); break;
        case memory + StepPlainAdd: executePlainPhases<AlufAdd, Any, true>(address); break;
        case memory + StepPlainSub: executePlainPhases<AlufSub, Any, true>(address); break;
        case memory + StepPlainAnd: executePlainPhases<AlufAnd, Any, true>(address); break;
        case memory + StepPlainOr: executePlainPhases<AlufOr, Any, true>(address); break;
        case memory + StepPlainXor: executePlainPhases<AlufXor, Any, true>(address); break;
        case memory + StepPlainPass: executePlainPhases<AlufPass, Any, true>(address); break;
        case memory + next + StepPlainAdd: executePlainPhases<AlufAdd, Next, true>(address); break;
        case memory + next + StepPlainSub: executePlainPhases<AlufSub, Next, true>(address); break;
        case memory + next + StepPlainAnd: executePlainPhases<AlufAnd, Next, true>(address); break;
        case memory + next + StepPlainOr: executePlainPhases<AlufOr, Next, true>(address); break;
        case memory + next + StepPlainXor: executePlainPhases<AlufXor, Next, true>(address); break;
        case memory + next + StepPlainPass: executePlainPhases<AlufPass, Next, true>(address); break;
        case memory + branch + StepPlainAdd: executePlainPhases<AlufAdd, Branch, true>(address); break;
        case memory + branch + StepPlainSub: executePlainPhases<AlufSub, Branch, true>(address); break;
        case memory + branch + StepPlainAnd: executePlainPhases<AlufAnd, Branch, true>(address); break;
        case memory + branch + StepPlainOr: executePlainPhases<AlufOr, Branch, true>(address); break;
        case memory + branch + StepPlainXor: executePlainPhases<AlufXor, Branch, true>(address); break;
        case memory + branch + StepPlainPass: executePlainPhases<AlufPass, Branch, true>(address); break;
        default:   // StepPhases
            executePhases();
            break;
    }
}
