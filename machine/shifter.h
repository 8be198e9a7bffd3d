// Phase 7 of a microinstruction: the IR load, then the one-bit shifter from
// ABUS to SBUS; and loadFsr, the copy of the flags into FSR. A left shift
// moves bits towards bit 0 (the top bit), a right shift towards bit 15.
#pragma once

#include <cstdint>

#include "machine/buses_alu.h"
#include "machine/machine_state.h"
#include "machine/step_plan.h"
#include "machine/micro_codes.h"

// SHFT other than 7, or SPEC 4.
inline void shiftOther() {
    MachineState& m = machine;
    const MicroFields& f = m.fields;
    // IR is loaded after the ALU phase (ALUF 5 used the old IR) and before
    // storeSbus (SDST 8-11 select by the new one).
    if (f.SPEC == SpecLoadIR) m.IR = m.LBUS;
    const unsigned a = m.ABUS;
    const unsigned fill = carryIn(f, m.CRY);   // CRY as the ALU left it
    switch (f.SHFT) {
        case ShftLeft:
            m.CRY = uint8_t(a >> 15);
            m.SBUS = uint16_t((a << 1) | fill);
            break;
        case ShftRight:
            m.CRY = uint8_t(a & 1u);
            m.SBUS = uint16_t((a >> 1) | (fill << 15));
            break;
        case ShftArithLeft:
            m.CRY = uint8_t(a >> 15);
            m.SBUS = uint16_t((a << 1) | fill);
            m.OVR = uint8_t(((m.SBUS ^ a) >> 15) & 1u);   // the sign changed
            break;
        case ShftArithRight:
            m.CRY = uint8_t(a & 1u);
            m.SBUS = uint16_t((a >> 1) | (a & 0x8000u));
            break;
        case ShftSignExtend:
            // Bits 0-7 become copies of bit 8, the sign of the right byte.
            m.CRY = uint8_t((a >> 7) & 1u);
            m.SBUS = uint16_t((a & 0x80u) ? (a | 0xFF00u) : (a & 0x00FFu));
            break;
        case ShftSwapBytes:
            m.SBUS = uint16_t((a << 8) | (a >> 8));
            break;
        case ShftNone:
            m.SBUS = uint16_t(a);
            break;
        default:   // 6
            reportUndefinedCode();
            break;
    }
}

// The plain case: no shift, SBUS takes ABUS.
[[gnu::always_inline]] inline void shiftPlain() { machine.SBUS = machine.ABUS; }

[[gnu::always_inline]] inline void shiftOperate() {
    if (machine.fields.plan & WorkShift) [[unlikely]] {
        shiftOther();
    } else {
        shiftPlain();
    }
}

// FSR := ZER x 8 + NEG x 4 + CRY x 2 + OVR (bits 12-15); bits 0-11 cleared.
inline void loadFsr() {
    MachineState& m = machine;
    m.FSR = uint16_t(m.ZER << 3 | m.NEG << 2 | m.CRY << 1 | m.OVR);
}
