// Phases 3, 4 and 6 of a microinstruction: LBUS and RBUS from their sources,
// and the ALU, which combines them into ABUS and sets ZER, NEG, CRY and OVR.
// All arithmetic is 16-bit two's complement; bit 0 (the top bit) is the sign.
#pragma once

#include <cstdint>

#include "machine/ir_fields.h"
#include "machine/machine_state.h"
#include "machine/step_plan.h"
#include "machine/micro_codes.h"

// LSRC 12 when no read is pending (error 1) or MAR is outside MM (error 3).
[[gnu::cold, gnu::noinline]] void reportLbusMemoryFault();

// LSRC 12: the word of the read that the previous microinstruction
// requested. False when there was none to take (the error is reported).
[[gnu::always_inline]] inline bool driveLbusFromMemory() {
    MachineState& m = machine;
    if (m.memState == MemRead && m.MAR < memoryWords) [[likely]] {
        m.LBUS = m.MM[m.MAR];
        return true;
    }
    reportLbusMemoryFault();
    return false;
}

// LSRC 8, 9 and 12, and the IOBUS load of SPEC 5.
inline void driveLbusOther() {
    MachineState& m = machine;
    const uint8_t source = m.fields.LSRC;
    if (source == LsrcMemory) {
        driveLbusFromMemory();
    } else if (source == LsrcIrRegister || source == LsrcIrPartner) {
        m.LBUS = irSelectedRegister(irField67(m.IR), source == LsrcIrPartner);
    } else {
        m.LBUS = machineWord(m.fields.lbusPlace);
    }
    // This is how a character reaches the line printer; after a failed
    // source IOBUS takes the unchanged LBUS.
    if (m.fields.SPEC == SpecLoadIOBUS) m.IOBUS = m.LBUS;
}

// The plain case: the word at the place of the source. `f` is the decoded
// word being executed: machine.fields, or the decodedCM entry it was fetched
// from (a plain step reads that one, which need not wait for the fetch's
// copy).
[[gnu::always_inline]] inline void driveLbusPlain(const MicroFields& f) { machine.LBUS = machineWord(f.lbusPlace); }

[[gnu::always_inline]] inline void driveLbus() {
    if (machine.fields.plan & WorkLbus) [[unlikely]] {
        driveLbusOther();
    } else {
        driveLbusPlain(machine.fields);
    }
}

// RSRC 8, 9, 11 and the undefined 12-14.
inline void driveRbusOther() {
    MachineState& m = machine;
    MicroFields& f = m.fields;
    switch (f.RSRC) {
        case RsrcIrRegister:
        case RsrcIrPartner:
            m.RBUS = irSelectedRegister(irField45(m.IR), f.RSRC == RsrcIrPartner);
            break;
        case RsrcConstant:
            // MIR bits 24-39 cover COND, SPEC and ADRS. The sequencer and the
            // LBUS phase have used those fields already; from here on the bits
            // are a constant, so no special function, carry-in or fill follows.
            // Only this step's copy of the fields changes: the next fetch
            // rewrites it from decodedCM.
            m.RBUS = microConstant(m.MIR);
            f.SPEC = SpecNothing;
            f.plan &= uint8_t(~carryPlan);
            break;
        case 12:   // undefined
        case 13:
        case 14:
            reportUndefinedCode();
            break;
        default:   // the plain sources
            m.RBUS = machineWord(f.rbusPlace);
            break;
    }
}

// The plain case: the word at the place of the source (`f` as for driveLbusPlain).
[[gnu::always_inline]] inline void driveRbusPlain(const MicroFields& f) { machine.RBUS = machineWord(f.rbusPlace); }

[[gnu::always_inline]] inline void driveRbus() {
    if (machine.fields.plan & WorkRbus) [[unlikely]] {
        driveRbusOther();
    } else {
        driveRbusPlain(machine.fields);
    }
}

// Carry-in of ADD and fill bit of the shifter: CRY for SPEC 2, 1 for SPEC 3,
// else 0 (the carry bits of the plan).
inline unsigned carryIn(const MicroFields& f, uint8_t cry) { return (f.plan >> (carryPlanShift + (cry & 1u))) & 1u; }

// Borrow-in of SUB: 1 - CRY for SPEC 2, 1 for SPEC 3, else 0.
inline unsigned borrowIn(const MicroFields& f, uint8_t cry) {
    return (f.plan >> (carryPlanShift + ((cry & 1u) ^ 1u))) & 1u;
}

// ADD and SUB are worked in the top halves of 32-bit numbers: the 16-bit
// operands stand in bits 16-31, so the carry (borrow) and the signed overflow
// of the 32-bit operation are exactly CRY and OVR of the 16-bit one. The low
// halves bring the carry-in (borrow-in) into bit 16.

// ADD: LBUS + RBUS + carry-in. CRY is the carry out of bit 0; OVR is set
// when both operands have the same sign and the result has the other.
// SUB: LBUS - RBUS - borrow-in. CRY is the borrow out of bit 0; OVR is set
// when the operands differ in sign and the result's sign differs from LBUS.
// Both work on the words moved to the top of 32 bits, so that the host's
// carry and overflow are the machine's. `withCarryIn` false: the caller
// knows the word has no carry-in (a plain step), so the plan is not looked at.
template <bool subtract, bool withCarryIn>
[[gnu::always_inline]] inline void aluArithmetic(unsigned l, unsigned r) {
    MachineState& m = machine;
    uint32_t x = l << 16;
    uint32_t y = r << 16;
    if (withCarryIn && (m.fields.plan & carryPlan)) [[unlikely]] {
        if constexpr (subtract) {
            y |= borrowIn(m.fields, m.CRY);   // 0 - borrow-in borrows from bit 16
        } else {
            x |= 0xFFFFu;   // FFFF + carry-in carries into bit 16
            y |= carryIn(m.fields, m.CRY);
        }
    }
    uint32_t result;
    int32_t signedResult;
    if constexpr (subtract) {
        m.CRY = __builtin_sub_overflow(x, y, &result);
        m.OVR = __builtin_sub_overflow(int32_t(x), int32_t(y), &signedResult);
    } else {
        m.CRY = __builtin_add_overflow(x, y, &result);
        m.OVR = __builtin_add_overflow(int32_t(x), int32_t(y), &signedResult);
    }
    const unsigned a = result >> 16;
    m.ABUS = uint16_t(a);
    m.ZER = a == 0;
    m.NEG = uint8_t(result >> 31);
}

template <bool withCarryIn = true>
[[gnu::always_inline]] inline void aluAdd(unsigned l, unsigned r) {
    aluArithmetic<false, withCarryIn>(l, r);
}

template <bool withCarryIn = true>
[[gnu::always_inline]] inline void aluSub(unsigned l, unsigned r) {
    aluArithmetic<true, withCarryIn>(l, r);
}

// AND, OR (code 3), XOR and the undefined codes; ALUF 5 has been resolved.
[[gnu::always_inline]] inline void aluLogic(uint8_t function, unsigned l, unsigned r) {
    MachineState& m = machine;
    switch (function) {
        case AlufAnd:
            m.ABUS = uint16_t(l & r);
            m.ZER = m.ABUS == 0;
            break;
        case AlufOr:
            m.ABUS = uint16_t(l | r);
            m.ZER = m.ABUS == 0;
            break;
        case AlufXor:
            m.ABUS = uint16_t(l ^ r);
            m.ZER = m.ABUS == 0;
            break;
        default:   // 6, and 5 when IR bits 1-3 are 5 or 6
            reportUndefinedCode();
            break;
    }
}

// The ALU with its function known; `withCarryIn` as for aluAdd.
template <uint8_t function, bool withCarryIn = true>
[[gnu::always_inline]] inline void aluOperateAs() {
    MachineState& m = machine;
    const unsigned l = m.LBUS;
    const unsigned r = m.RBUS;
    if constexpr (function == AlufPass) {   // OR without flags
        m.ABUS = uint16_t(l | r);
    } else if constexpr (function == AlufAdd) {
        aluAdd<withCarryIn>(l, r);
    } else if constexpr (function == AlufSub) {
        aluSub<withCarryIn>(l, r);
    } else {
        aluLogic(function, l, r);
    }
}

[[gnu::always_inline]] inline void aluOperate() {
    MachineState& m = machine;
    MicroFields& f = m.fields;
    uint8_t function = f.ALUF;
    if (function == AlufFromIr) [[unlikely]] f.ALUF = function = uint8_t(irAluFunction(m.IR));
    // The common functions first.
    if (function == AlufPass) {
        aluOperateAs<AlufPass>();
    } else if (function == AlufAdd) {
        aluOperateAs<AlufAdd>();
    } else if (function == AlufSub) {
        aluOperateAs<AlufSub>();
    } else {
        aluLogic(function, m.LBUS, m.RBUS);
    }
}
