// Phase 5 and phase 8 of a microinstruction: the main-memory and device
// transfers, which take two consecutive microinstructions, and the store of
// SBUS; and the special functions that change C and the IR register fields.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "machine/io_devices.h"
#include "machine/ir_fields.h"
#include "machine/machine_state.h"
#include "machine/step_plan.h"
#include "machine/micro_codes.h"

// A write request whose MAR lies outside MM: error 3, nothing stored.
[[gnu::cold, gnu::noinline]] void reportWriteOutsideMM();

// MAR, memState and ioState lie side by side (machine_state.h), and a step
// reads them as one word: the two states as one 16-bit word to see whether
// anything is pending, and MAR with them as one 32-bit word to see in one
// compare whether a read or a write is pending alone with MAR within MM
// (marWithin). A load that spans a narrower store still on its way to the
// host's cache cannot take its value from that store: it waits until the
// store has reached the cache, a dozen host cycles or more, which in a
// microprogram that reads and writes MM came at nearly every step. So a
// step writes them as whole words too: it changes memState only once the
// pending transfers are complete, when no device transfer is pending, and
// stores IoIdle with it; a request stores MAR and both states at once. (A
// device transfer, started by a special function, and the Change command
// still store a part alone: they are rare.)

// memState and ioState as one 16-bit word (the transfer states), and MAR
// with them as one 32-bit word (the request word).
using TransferStates = uint16_t;
using RequestWord = uint32_t;
static_assert(offsetof(MachineState, ioState) == offsetof(MachineState, memState) + sizeof(MemState) &&
              sizeof(MemState) + sizeof(IoState) == sizeof(TransferStates));
static_assert(offsetof(MachineState, memState) == offsetof(MachineState, MAR) + sizeof(uint16_t) &&
              sizeof(uint16_t) + sizeof(TransferStates) == sizeof(RequestWord));
constexpr bool littleEndianHost = std::endian::native == std::endian::little;
constexpr TransferStates transferStatesOf(MemState memory, IoState device) {
    return littleEndianHost ? TransferStates(memory | device << 8) : TransferStates(memory << 8 | device);
}
constexpr RequestWord requestWordOf(uint16_t mar, TransferStates states) {
    return littleEndianHost ? RequestWord(mar | RequestWord(states) << 16) : RequestWord(RequestWord(mar) << 16 | states);
}
inline TransferStates transferStates() {
    TransferStates states;
    std::memcpy(&states, reinterpret_cast<const char*>(&machine) + offsetof(MachineState, memState), sizeof states);
    return states;
}
inline void setTransferStates(TransferStates states) {
    std::memcpy(reinterpret_cast<char*>(&machine) + offsetof(MachineState, memState), &states, sizeof states);
}
inline RequestWord requestWord() {
    RequestWord word;
    std::memcpy(&word, reinterpret_cast<const char*>(&machine) + offsetof(MachineState, MAR), sizeof word);
    return word;
}
inline void setRequestWord(RequestWord word) {
    std::memcpy(reinterpret_cast<char*>(&machine) + offsetof(MachineState, MAR), &word, sizeof word);
}
// MAR when exactly `states` are pending, or else a number not below
// memoryWords: so one compare tells whether a request is pending as
// `states` say and MAR lies within MM.
inline uint32_t marWithin(TransferStates states) {
    const RequestWord word = requestWord();
    if constexpr (littleEndianHost) {
        return word - requestWordOf(0, states);   // MAR, or beyond 0xFFFF
    } else {
        return (word & 0xFFFFu) == states ? word >> 16 : uint32_t(memoryWords);
    }
}

// The transfer states once what was pending is complete: nothing pending.
[[gnu::always_inline]] inline void clearTransferStates() { setTransferStates(transferStatesOf(MemIdle, IoIdle)); }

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
    if (m.ioState != IoIdle) [[unlikely]] deviceTransfer();
    clearTransferStates();
}

// Phase 5 after LBUS took the word of the pending read (LSRC 12): the read
// is complete, and a device transfer may be pending as well.
[[gnu::always_inline]] inline void completeTakenRead() {
    if (machine.ioState != IoIdle) [[unlikely]] deviceTransfer();
    clearTransferStates();
}

// A read or write request: MAR := LBUS. Called directly by a step whose
// MEMC storeCM found to be 0 (read) or 1 (write); as every request, once the
// transfers of the previous step are complete (no device transfer pending).
[[gnu::always_inline]] inline void startMemoryRequest(MemState request) {
    setRequestWord(requestWordOf(machine.LBUS, transferStatesOf(request, IoIdle)));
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

// completePendingTransfers, called: for what is rare in a run, anything
// pending but a write alone within MM.
[[gnu::cold, gnu::noinline]] void completeOtherTransfers();

// The first half of phase 5, all of it for a microinstruction that requests
// nothing itself: what the previous one requested, if anything. Mostly that
// is nothing, or a write alone within MM, which is done here.
[[gnu::always_inline]] inline void completeTransfers() {
    MachineState& m = machine;
    if (transferStates() == transferStatesOf(MemIdle, IoIdle)) return;
    const uint32_t address = marWithin(transferStatesOf(MemWrite, IoIdle));
    if (address < uint32_t(memoryWords)) [[likely]] {
        m.MM[address] = m.LBUS;
        clearTransferStates();
    } else {
        completeOtherTransfers();
    }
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
