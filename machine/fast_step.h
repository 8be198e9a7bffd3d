// The fast path of a step, kept apart from the nine phases of cycle.h, which
// remain the readable definition of a step: the step kinds that storeCM
// gives each CM word, the plain step that the kinds take, and
// executeMicroinstructionAt, the step that the run loops compile into their
// loops.
//
// Most words of a microprogram have only plain cases in phases 3, 4 and 6-9
// (a source or destination at its place, no shift, no special function,
// no carry-in) and an ALU function among ADD, SUB, AND, OR, XOR and OR
// without flags. storeCM marks such a word with its step kind, which also
// says how the word goes on and whether its LBUS comes from memory; its step
// then calls the plain cases and the code of its ALU function directly,
// without testing the work bits. Any other word, and a CMAR outside CM, takes
// the nine phases.
//
// What the fast path relies on, and where it is checked:
// - decodedCM[a] and stepKindCM[a] are always what decodeMicroWord and
//   stepKindOf give for CM[a]: every write to CM goes through storeCM
//   (machine_state.cpp); decodedCopiesInStep checks it, and a test runs it
//   after the Load and Change commands and the Initialize clear of CM, and
//   shows that a write past storeCM fails it.
// - A plain step reads its places from decodedCM[address], but RSRC 10
//   takes ADRS from machine.fields (rbusPlaceOf): the fetch copies the
//   fields before the RBUS phase reads them (executePlainPhases below); the
//   static_assert below pins the place.
// - Every place lies in the first 256 bytes of the machine state, so that
//   it fits in a byte: placeOf refuses any other at compile time, and a
//   static_assert in machine_state.h works out every place of every code.
// - The kinds fit in the byte of stepKindCM and no plain kind is StepPhases
//   (static_asserts below).
// - A plain step whose LBUS comes from memory takes the word itself when the
//   read is pending alone with MAR within MM; in any other case
//   takeReadOtherwise does phase 3 and, before phase 4, phase 5's completion
//   of what is pending. That order is the nine phases' in effect: a plain
//   phase 4 takes RBUS from a register, ADRS or the zero word, none of
//   which a completion changes, and reports nothing.
// - MAR, memState and ioState form one 32-bit word, and the two states one
//   16-bit word (static_asserts in transfers.h); each request stores
//   all three, each completion both states (machine/transfers.h).
// - A step of any kind leaves the machine as the nine phases do, and both as
//   the reference step of the tests does (tests/engine_reference_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/cycle.h"
#include "machine/machine_state.h"
#include "machine/step_plan.h"
#include "machine/targets.h"
#include "machine/micro_codes.h"

// How a step runs a microinstruction. StepPhases: each phase looks at its
// fields. The others are for the microinstructions of most microprograms,
// whose phases 3, 4 and 6-9 all have only their plain case to do (no work
// bit, no carry-in) and whose ALU function is one of
// ADD, SUB, AND, OR, XOR and OR without flags: the step then goes straight to
// the plain cases and the code of that ALU function.
enum StepKind : uint8_t {
    StepPhases,
    StepPlainAdd,
    StepPlainSub,
    StepPlainAnd,
    StepPlainOr,
    StepPlainXor,
    StepPlainPass,
};

// How phase 2 and phase 5 of a plain step go, as far as storeCM could tell:
// - Any: they look at SEQ and MEMC;
// - Next: on to CMAR + 1, and no memory request of its own;
// - Branch: a branch on a defined condition (SEQ 3, 4 or 8, COND other than
//   6), and no memory request;
// - NextRead, NextWrite: on to CMAR + 1 with a read or a write request.
enum class PlainSequence : uint8_t { Any, Next, Branch, NextRead, NextWrite };

// The kind of a plain word: its ALU function's kind, how it goes on, and
// whether its LBUS comes from the memory read (LSRC 12, its one phase that
// is not plain then).
constexpr uint8_t plainKind(uint8_t functionKind, PlainSequence sequence, bool fromMemory) {
    return uint8_t(functionKind + 8 * unsigned(sequence) + (fromMemory ? 64 : 0));
}

constexpr PlainSequence plainSequenceOf(const MicroFields& f) {
    if (f.SEQ == SeqNext) {
        if (f.MEMC == MemcNothing) return PlainSequence::Next;
        if (f.MEMC == MemcRead) return PlainSequence::NextRead;
        if (f.MEMC == MemcWrite) return PlainSequence::NextWrite;
        return PlainSequence::Any;   // the undefined MEMC 2, which phase 5 reports
    }
    const bool branch = f.SEQ == SeqBranchIfTrue || f.SEQ == SeqSkipIfTrue || f.SEQ == SeqRestartIfTrue;
    if (branch && f.COND != CondUndefined && f.MEMC == MemcNothing) return PlainSequence::Branch;
    return PlainSequence::Any;
}

constexpr uint8_t stepKindOf(const MicroFields& f) {
    constexpr uint8_t work = WorkLbus | WorkRbus | WorkShift | WorkStore | WorkSpecial | carryPlan;
    // LBUS from memory is the one work of LSRC 12 unless SPEC 5 loads IOBUS.
    const bool lbusFromMemory = f.LSRC == LsrcMemory && f.SPEC != SpecLoadIOBUS;
    const uint8_t otherWork = f.plan & (lbusFromMemory ? uint8_t(work & ~WorkLbus) : work);
    if (otherWork != 0) return StepPhases;
    uint8_t functionKind;
    switch (f.ALUF) {
        case AlufAdd: functionKind = StepPlainAdd; break;
        case AlufSub: functionKind = StepPlainSub; break;
        case AlufAnd: functionKind = StepPlainAnd; break;
        case AlufOr: functionKind = StepPlainOr; break;
        case AlufXor: functionKind = StepPlainXor; break;
        case AlufPass: functionKind = StepPlainPass; break;
        default: return StepPhases;   // ALUF 5 (from IR) and the undefined 6
    }
    return plainKind(functionKind, plainSequenceOf(f), lbusFromMemory);
}

// The kinds fit in the byte of stepKindCM: the ALU function's kind takes
// bits 0-2, the sequence bits 3-5, LBUS from memory bit 6; and no plain
// kind is StepPhases.
static_assert(StepPlainPass < 8 && unsigned(PlainSequence::NextWrite) < 8);
static_assert(StepPlainPass + 8 * unsigned(PlainSequence::NextWrite) + 64 <= 0xFF);
static_assert(
    [] {
        bool taken[256] = {};
        for (unsigned function = StepPlainAdd; function <= StepPlainPass; ++function)
            for (unsigned sequence = 0; sequence <= unsigned(PlainSequence::NextWrite); ++sequence)
                for (int memory = 0; memory < 2; ++memory) {
                    const uint8_t kind = plainKind(uint8_t(function), PlainSequence(sequence), memory == 1);
                    if (kind == StepPhases || taken[kind]) return false;
                    taken[kind] = true;
                }
        return true;
    }(),
    "every plain kind has a byte value of its own, and none is StepPhases");

// RSRC 10 on a plain step: its place is ADRS in machine.fields, which the
// fetch of the same step fills before the RBUS phase reads it.
static_assert(rbusPlaceOf(RsrcAdrs) == offsetof(MachineState, fields) + offsetof(MicroFields, ADRS));

// Phase 3 of a plain step with LBUS from memory when the read is not pending
// alone with MAR within MM (no read pending, MAR outside MM, or a device
// transfer pending as well), and the completion that phase 5 would do: see
// the head of this file for why it may come before phase 4. The step's
// phase 5 then finds nothing left to complete.
[[gnu::cold, gnu::noinline]] void takeReadOtherwise();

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
        const int32_t pageTarget = pageTargetOf(int32_t(address), f.ADRS);
        next = uint32_t(branchAddress(f.SEQ, conditionHolds(f), int32_t(address), pageTarget));
        m.CMAR = int32_t(next);
    } else {
        next = address + 1;
        m.CMAR = int32_t(next);
    }
    if constexpr (fromMemory) {           // 3
        const uint32_t readAddress = marWithin(transferStatesOf(MemRead, IoIdle));
        if (readAddress < uint32_t(memoryWords)) [[likely]] {
            m.LBUS = m.MM[readAddress];
        } else {
            takeReadOtherwise();
        }
    } else {
        driveLbusPlain(f);
    }
    driveRbusPlain(f);                    // 4
    if constexpr (fromMemory) {           // 5: the read LBUS took is complete
        clearTransferStates();
        if constexpr (sequence == Any) requestMemory();
    } else if constexpr (sequence == Any) {
        transferPhase();
    } else {
        completeTransfers();
    }
    if constexpr (sequence == NextRead) startMemoryRequest(MemRead);
    if constexpr (sequence == NextWrite) startMemoryRequest(MemWrite);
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
//
// A run loop holds the whole step (always inlined). The sanitizer build
// (TORIX5_STEP_OUT_OF_LINE) runs the very same step as one function that the
// loops call instead: instrumented, a step built into each of the ten run
// loops is most of what that build compiles.
#ifdef TORIX5_STEP_OUT_OF_LINE
#define TORIX5_STEP_INLINING gnu::noinline
#else
#define TORIX5_STEP_INLINING gnu::always_inline
#endif
[[TORIX5_STEP_INLINING]] inline uint64_t executeMicroinstructionAt(uint64_t address) {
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

// The step at CMAR, leaving CMAR at the microinstruction that follows, for
// a caller that takes one step at a time; MIR then holds a microinstruction
// that ran (the run loops say so once, before their first step).
[[gnu::always_inline]] inline void executeMicroinstruction() {
    executeMicroinstructionAt(cmarAddress());
    machine.microinstructionRan = true;
}

#undef PLAIN_STEP_CASES
#undef TORIX5_STEP_INLINING
