// The bit fields of IR that steer register selection, dispatch, the ALU
// function and the I/O instructions, and register selection by IR.
#pragma once

#include <cstdint>

#include "machine/machine_state.h"
#include "machine/word_format.h"

inline unsigned irAluFunction(uint16_t ir) { return wordField(ir, 1, 3); }
inline unsigned irField45(uint16_t ir) { return wordField(ir, 4, 5); }
inline unsigned irField67(uint16_t ir) { return wordField(ir, 6, 7); }

// The register a 2-bit IR field n selects: Rn, or with `partner` set its pair
// partner R((n + 1) mod 4).
inline uint16_t& irSelectedRegister(unsigned field, bool partner) {
    return machine.R[(field + unsigned(partner)) & 3u];
}

// IR with the 2-bit field at bits `first`-`first`+1 moved on by `step`, mod 4.
inline uint16_t irFieldStepped(uint16_t ir, int first, unsigned step) {
    const int shift = 14 - first;
    const unsigned mask = 3u << shift;
    const unsigned field = ((unsigned(ir) >> shift) + step) & 3u;
    return uint16_t((ir & ~mask) | (field << shift));
}
