// Phase 5 and phase 8 of a microinstruction: the main-memory and device
// transfers, which take two consecutive microinstructions, and the store of
// SBUS; and the special functions that change C and the IR register fields.
#pragma once

#include <cstdint>

#include "machine/io_devices.h"
#include "machine/ir_fields.h"
#include "machine/machine_state.h"
#include "machine/step_plan.h"
#include "machine/micro_codes.h"

// A write request whose MAR lies outside MM: error 3, nothing stored.
[[gnu::cold, gnu::noinline]] void reportWriteOutsideMM();

// Completes the memory request and the device transfer of the previous
// microinstruction. A read needs nothing more here: its word was taken in
// this step's LBUS phase, which comes first.
[[gnu::always_inline]] inline void completePendingTransfers() {
    MachineState& m = machine;
    if (m.memState == MemWrite) {
        if (m.MAR < memoryWords) [[likely]] {
            m.MM[m.MAR] = m.LBUS;
        } else {
            reportWriteOutsideMM();
        }
    }
    m.memState = MemIdle;
    if (m.ioState != IoIdle) [[unlikely]] deviceTransfer();
}

// Phase 5 after LBUS took the word of the pending read (LSRC 12): the read
// is complete, and a device transfer may be pending as well.
[[gnu::always_inline]] inline void completeTakenRead() {
    MachineState& m = machine;
    m.memState = MemIdle;
    if (m.ioState != IoIdle) [[unlikely]] deviceTransfer();
}

// A read or write request: MAR := LBUS. Called directly by a step whose
// MEMC storeCM found to be 0 (read) or 1 (write).
[[gnu::always_inline]] inline void startMemoryRequest(MemState request) {
    machine.MAR = machine.LBUS;
    machine.memState = request;
}

// This microinstruction's own request: MEMC 0 and 1 load MAR from LBUS.
[[gnu::always_inline]] inline void requestMemory() {
    MachineState& m = machine;
    const uint8_t control = m.fields.MEMC;
    if (control == MemcNothing) return;
    if (control == MemcUndefined) [[unlikely]] {
        reportUndefinedCode();
        return;
    }
    startMemoryRequest(control == MemcRead ? MemRead : MemWrite);
}

// The first half of phase 5, all of it for a microinstruction that requests
// nothing itself: what the previous one requested, if anything.
[[gnu::always_inline]] inline void completeTransfers() {
    const MachineState& m = machine;
    if (m.memState != MemIdle || m.ioState != IoIdle) completePendingTransfers();
}

// A request of the previous microinstruction is completed whatever this one
// does; then this microinstruction's own request. Because that comes last,
// a step may complete a write with its LBUS and load MAR from the same LBUS,
// and chained reads load MAR from the word just read.
[[gnu::always_inline]] inline void transferPhase() {
    completeTransfers();
    if (machine.fields.MEMC != MemcNothing) requestMemory();
}

// SDST 8-11 and the undefined 13, 14. The IR used here is the one after a
// load in the shifter phase of this same microinstruction.
inline void storeSbusOther() {
    MachineState& m = machine;
    const uint8_t destination = m.fields.SDST;
    switch (destination) {
        case SdstIr45Register:
        case SdstIr45Partner:
            irSelectedRegister(irField45(m.IR), destination == SdstIr45Partner) = m.SBUS;
            break;
        case SdstIr67Register:
        case SdstIr67Partner:
            irSelectedRegister(irField67(m.IR), destination == SdstIr67Partner) = m.SBUS;
            break;
        case 13:   // undefined
        case 14:
            reportUndefinedCode();
            break;
        default:   // the plain destinations
            machineWord(m.fields.sbusPlace) = m.SBUS;
            break;
    }
}

// The plain case: SBUS to the word at the place of the destination.
[[gnu::always_inline]] inline void storeSbusPlain(uint8_t sbusPlace) { machineWord(sbusPlace) = machine.SBUS; }

[[gnu::always_inline]] inline void storeSbus() {
    if (machine.fields.plan & WorkStore) [[unlikely]] {
        storeSbusOther();
    } else {
        storeSbusPlain(machine.fields.sbusPlace);
    }
}

// C counts modulo 256: 00 steps down to FF.
inline void decrementC() { machine.C = uint8_t(machine.C - 1); }

// C := RBUS bits 8-15.
inline void loadCFromRbus() { machine.C = uint8_t(machine.RBUS & 0xFFu); }

// IR bits 4-5 := (bits 4-5 + 1) mod 4.
inline void stepIrField45() { machine.IR = irFieldStepped(machine.IR, 4, 1); }

// IR bits 6-7 := (bits 6-7 + 1) mod 4.
inline void stepIrField67() { machine.IR = irFieldStepped(machine.IR, 6, 1); }

// IR bits 6-7 := (bits 6-7 - 1) mod 4.
inline void backIrField67() { machine.IR = irFieldStepped(machine.IR, 6, 3); }
