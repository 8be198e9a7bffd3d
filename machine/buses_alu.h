// Phases 3, 4 and 6 of a microinstruction: LBUS and RBUS from their sources,
// and the ALU, which combines them into ABUS and sets ZER, NEG, CRY and OVR.
// All arithmetic is 16-bit two's complement; bit 0 (the top bit) is the sign.
#pragma once

#include <cstdint>

#include "machine/ir_fields.h"
#include "machine/machine_state.h"
#include "machine/micro_codes.h"

// LSRC 12 when no read is pending (error 1) or MAR is outside MM (error 3).
[[gnu::cold, gnu::noinline]] void reportLbusMemoryFault();

inline constexpr uint16_t zeroWord = 0;

// What each LSRC code puts on LBUS, where that is a fixed word. The codes
// that depend on IR (8, 9) or on the pending read (12) are null here.
inline constexpr const uint16_t* lbusSources[16] = {
    &machine.R[0], &machine.R[1], &machine.R[2], &machine.R[3],
    &machine.R[4], &machine.R[5], &machine.R[6], &machine.R[7],
    nullptr,       nullptr,       &machine.PC,   &machine.IOBUS,
    nullptr,       &machine.IR,   &machine.FSR,  &zeroWord,
};

// What each RSRC code puts on RBUS, where that is a fixed word: R0-R7, ADRS
// and zero. IR selection (8, 9), the constant (11) and the undefined codes
// (12-14) are null here.
inline constexpr const uint16_t* rbusSources[16] = {
    &machine.R[0], &machine.R[1], &machine.R[2],           &machine.R[3],
    &machine.R[4], &machine.R[5], &machine.R[6],           &machine.R[7],
    nullptr,       nullptr,       &machine.fields.ADRS,    nullptr,
    nullptr,       nullptr,       nullptr,                 &zeroWord,
};

// LSRC 8, 9 and 12.
inline void driveLbusSelected(uint8_t source) {
    MachineState& m = machine;
    if (source == LsrcMemory) {
        // The word of the read that the previous microinstruction requested.
        if (m.memState == MemRead && m.MAR < memoryWords) [[likely]] {
            m.LBUS = m.MM[m.MAR];
        } else {
            reportLbusMemoryFault();
        }
    } else {
        m.LBUS = irSelectedRegister(irField67(m.IR), source == LsrcIrPartner);
    }
}

[[gnu::always_inline]] inline void driveLbus() {
    MachineState& m = machine;
    const uint8_t source = m.fields.LSRC;
    if (const uint16_t* word = lbusSources[source]) [[likely]] {
        m.LBUS = *word;
    } else {
        driveLbusSelected(source);
    }
    // This is how a character reaches the line printer; after a failed
    // source IOBUS takes the unchanged LBUS.
    if (m.fields.SPEC == SpecLoadIOBUS) [[unlikely]] m.IOBUS = m.LBUS;
}

// RSRC 8, 9, 11 and the undefined 12-14.
inline void driveRbusOther(uint8_t source) {
    MachineState& m = machine;
    switch (source) {
        case RsrcIrRegister:
        case RsrcIrPartner:
            m.RBUS = irSelectedRegister(irField45(m.IR), source == RsrcIrPartner);
            break;
        case RsrcConstant:
            // MIR bits 24-39 cover COND, SPEC and ADRS. The sequencer and the
            // LBUS phase have used those fields already; from here on the bits
            // are a constant, so no special function, carry-in or fill follows.
            m.RBUS = uint16_t(m.MIR);
            m.fields.SPEC = SpecNothing;
            break;
        default:   // 12-14
            reportUndefinedCode();
            break;
    }
}

[[gnu::always_inline]] inline void driveRbus() {
    MachineState& m = machine;
    const uint8_t source = m.fields.RSRC;
    if (const uint16_t* word = rbusSources[source]) [[likely]] {
        m.RBUS = *word;
    } else {
        driveRbusOther(source);
    }
}

// Carry-in of ADD and fill bit of the shifter, by SPEC and CRY: CRY for
// SPEC 2, 1 for SPEC 3, else 0.
inline constexpr uint8_t carryBySpec[16][2] = {
    {0, 0}, {0, 0}, {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
};
inline unsigned carryFromSpec(uint8_t spec, uint8_t cry) { return carryBySpec[spec][cry]; }

// Borrow-in of SUB: 1 - CRY for SPEC 2, 1 for SPEC 3, else 0.
inline unsigned borrowFromSpec(uint8_t spec, uint8_t cry) { return carryBySpec[spec][cry ^ 1u]; }

// ADD: LBUS + RBUS + carry-in. CRY is the carry out of bit 0; OVR is set
// when both operands have the same sign and the result has the other.
inline void aluAdd(unsigned l, unsigned r) {
    MachineState& m = machine;
    const unsigned sum = l + r + carryFromSpec(m.fields.SPEC, m.CRY);
    const unsigned a = sum & 0xFFFFu;
    m.ABUS = uint16_t(a);
    m.CRY = uint8_t(sum >> 16);
    m.OVR = uint8_t((~(l ^ r) & (l ^ a)) >> 15 & 1u);
    m.ZER = a == 0;
    m.NEG = uint8_t(a >> 15);
}

// SUB: LBUS - RBUS - borrow-in. CRY is the borrow out of bit 0; OVR is set
// when the operands differ in sign and the result's sign differs from LBUS.
inline void aluSub(unsigned l, unsigned r) {
    MachineState& m = machine;
    const unsigned subtrahend = r + borrowFromSpec(m.fields.SPEC, m.CRY);
    const unsigned a = (l - subtrahend) & 0xFFFFu;
    m.ABUS = uint16_t(a);
    m.CRY = l < subtrahend;
    m.OVR = uint8_t(((l ^ r) & (l ^ a)) >> 15 & 1u);
    m.ZER = a == 0;
    m.NEG = uint8_t(a >> 15);
}

[[gnu::always_inline]] inline void aluOperate() {
    MachineState& m = machine;
    MicroFields& f = m.fields;
    const unsigned l = m.LBUS;
    const unsigned r = m.RBUS;
    uint8_t function = f.ALUF;
    // The common functions first, ahead of the table.
    if (function == AlufPass) [[likely]] {   // OR without flags
        m.ABUS = uint16_t(l | r);
        return;
    }
    if (function == AlufFromIr) f.ALUF = function = uint8_t(irAluFunction(m.IR));
    if (function == AlufAdd) {
        aluAdd(l, r);
        return;
    }
    if (function == AlufSub) {
        aluSub(l, r);
        return;
    }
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
        case AlufPass:   // from IR bits 1-3 = 7
            m.ABUS = uint16_t(l | r);
            break;
        default:   // 6, and 5 when IR bits 1-3 are 5 or 6
            reportUndefinedCode();
            break;
    }
}
