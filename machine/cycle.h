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
// phases 3, 4 and 6-9: storeCM marks them with their step kind, which also
// says how the word goes on and whether its LBUS comes from memory, and
// their steps call the plain cases and the code of their ALU function
// directly, without the tests.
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

// The nine phases of the microinstruction at `address` (CMAR, within CM),
// whose phases 3, 4 and 6-9 have only their plain case to do (stepKindOf),
// with the ALU function known, phases 2 and 5 as `sequence` says, and LBUS
// from the word read from MM when `fromMemory`. Gives the CMAR it leaves.
// The plain phases read the decoded fields in decodedCM, where the fetch
// copies them from, so that neither they nor the next step's address wait
// for that copy.
template <uint8_t function, PlainSequence sequence, bool fromMemory>
[[gnu::always_inline]] inline uint64_t executePlainPhases(uint64_t address) {
    using enum PlainSequence;
    MachineState& m = machine;
    const MicroFields& f = m.decodedCM[address];
    // Read with the rest of the word, not after the ALU: the host then need
    // not find the word again for the store.
    const uint8_t sbusPlace = f.sbusPlace;
    fetchFromCM(address);                 // 1
    uint64_t next;                        // 2
    if constexpr (sequence == Any) {
        nextAddress();
        next = cmarAddress();
    } else if constexpr (sequence == Branch) {
        const int32_t pageTarget = int32_t(address & ~0x1FFu) + f.ADRS;
        next = uint32_t(branchAddress(f.SEQ, conditionHolds(f), int32_t(address), pageTarget));
        m.CMAR = int32_t(next);
    } else {
        next = address + 1;
        m.CMAR = int32_t(next);
    }
    bool readTaken = false;
    if constexpr (fromMemory) {           // 3
        readTaken = driveLbusFromMemory();
    } else {
        driveLbusPlain(f);
    }
    driveRbusPlain(f);                    // 4
    if constexpr (sequence == Any) {      // 5
        transferPhase();
    } else {
        // The read whose word LBUS took is complete; what else may be
        // pending is a device transfer.
        if (readTaken) [[likely]] {
            completeTakenRead();
        } else {
            completeTransfers();
        }
        if constexpr (sequence == NextRead) startMemoryRequest(MemRead);
        if constexpr (sequence == NextWrite) startMemoryRequest(MemWrite);
    }
    aluOperateAs<function, false>();      // 6: no carry-in
    shiftPlain();                         // 7
    storeSbusPlain(sbusPlace);            // 8
    updateCZ();                           // 9: no special function
    return next;
}

// The cases of the six ALU functions' plain kinds with one sequence and one
// LBUS source: each runs the plain phases with its kind's parameters.
#define PLAIN_STEP_CASES(sequence, fromMemory)                                                                      \
    case plainKind(StepPlainAdd, sequence, fromMemory): return executePlainPhases<AlufAdd, sequence, fromMemory>(address); \
    case plainKind(StepPlainSub, sequence, fromMemory): return executePlainPhases<AlufSub, sequence, fromMemory>(address); \
    case plainKind(StepPlainAnd, sequence, fromMemory): return executePlainPhases<AlufAnd, sequence, fromMemory>(address); \
    case plainKind(StepPlainOr, sequence, fromMemory): return executePlainPhases<AlufOr, sequence, fromMemory>(address);   \
    case plainKind(StepPlainXor, sequence, fromMemory): return executePlainPhases<AlufXor, sequence, fromMemory>(address); \
    case plainKind(StepPlainPass, sequence, fromMemory): return executePlainPhases<AlufPass, sequence, fromMemory>(address);

// The step at `address`, which is CMAR: leaves CMAR at the microinstruction
// that follows and gives it too, so that a run loop can keep it in a host
// register from one step to the next instead of reading it back. Errors and
// halts raise stopRequest, which the caller tests after the step. The kind of
// the word at CMAR, worked out when it was stored, picks the code of the
// step; a CMAR outside CM takes the nine phases, whose fetch reports it.
// `address` is cmarAddress().
[[gnu::always_inline]] inline uint64_t executeMicroinstructionAt(uint64_t address) {
    MachineState& m = machine;
    const uint8_t kind = address < uint32_t(memoryWords) ? m.stepKindCM[address] : uint8_t(StepPhases);
    using enum PlainSequence;
    switch (kind) {
        PLAIN_STEP_CASES(Any, false)
        PLAIN_STEP_CASES(Next, false)
        PLAIN_STEP_CASES(Branch, false)
        PLAIN_STEP_CASES(NextRead, false)
        PLAIN_STEP_CASES(NextWrite, false)
        PLAIN_STEP_CASES(Any, true)
        PLAIN_STEP_CASES(Next, true)
        PLAIN_STEP_CASES(Branch, true)
        PLAIN_STEP_CASES(NextRead, true)
        PLAIN_STEP_CASES(NextWrite, true)
        default:   // StepPhases
            executePhases();
            return cmarAddress();
    }
}

// The step at CMAR, leaving CMAR at the microinstruction that follows.
[[gnu::always_inline]] inline void executeMicroinstruction() { executeMicroinstructionAt(cmarAddress()); }

#undef PLAIN_STEP_CASES
