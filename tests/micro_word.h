// Microinstructions for tests, built from their ten fields.
#pragma once

#include <cstdint>

// The ten fields of a microinstruction; the defaults form a word that does
// nothing but continue at CMAR + 1 (zero on both buses, OR without flags, no
// shift, no store, no memory request, no special function).
struct Micro {
    unsigned LSRC = 15, RSRC = 15, ALUF = 7, SHFT = 7, SDST = 15, MEMC = 3, SEQ = 15, COND = 0, SPEC = 15,
             ADRS = 0;
};

// The CM word with these fields (bit 0 is the most significant of 40).
inline uint64_t encode(const Micro& f) {
    return uint64_t(f.LSRC) << 36 | uint64_t(f.RSRC) << 32 | uint64_t(f.ALUF) << 29 | uint64_t(f.SHFT) << 26 |
           uint64_t(f.SDST) << 22 | uint64_t(f.MEMC) << 20 | uint64_t(f.SEQ) << 16 | uint64_t(f.COND) << 13 |
           uint64_t(f.SPEC) << 9 | uint64_t(f.ADRS);
}

// `f` with RSRC 11 and the 16-bit constant in the bits of COND, SPEC and ADRS.
inline Micro withConstant(Micro f, uint16_t constant) {
    f.RSRC = 11;
    f.COND = constant >> 13;
    f.SPEC = constant >> 9 & 0xF;
    f.ADRS = constant & 0x1FF;
    return f;
}
