// Microinstructions for tests, built from their ten fields.
#pragma once

#include <cstdint>

#include "machine/word_format.h"

// The ten fields of a microinstruction; the defaults are the idle codes of
// the word format: a word that does nothing but continue at CMAR + 1 (zero on
// both buses, OR without flags, no shift, no store, no memory request, no
// special function).
struct Micro {
    unsigned LSRC = layoutOf(FieldId::LSRC).idleCode;
    unsigned RSRC = layoutOf(FieldId::RSRC).idleCode;
    unsigned ALUF = layoutOf(FieldId::ALUF).idleCode;
    unsigned SHFT = layoutOf(FieldId::SHFT).idleCode;
    unsigned SDST = layoutOf(FieldId::SDST).idleCode;
    unsigned MEMC = layoutOf(FieldId::MEMC).idleCode;
    unsigned SEQ = layoutOf(FieldId::SEQ).idleCode;
    unsigned COND = layoutOf(FieldId::COND).idleCode;
    unsigned SPEC = layoutOf(FieldId::SPEC).idleCode;
    unsigned ADRS = layoutOf(FieldId::ADRS).idleCode;
};

// The CM word with these fields, each at its place in the word.
constexpr uint64_t encode(const Micro& f) {
    return placeField(FieldId::LSRC, f.LSRC) | placeField(FieldId::RSRC, f.RSRC) | placeField(FieldId::ALUF, f.ALUF) |
           placeField(FieldId::SHFT, f.SHFT) | placeField(FieldId::SDST, f.SDST) | placeField(FieldId::MEMC, f.MEMC) |
           placeField(FieldId::SEQ, f.SEQ) | placeField(FieldId::COND, f.COND) | placeField(FieldId::SPEC, f.SPEC) |
           placeField(FieldId::ADRS, f.ADRS);
}

static_assert(encode(Micro{}) == idleMicroWord());

// `f` with RSRC 11 and the 16-bit constant in the bits of COND, SPEC and ADRS.
inline Micro withConstant(Micro f, uint16_t constant) {
    f.RSRC = 11;
    f.COND = constant >> 13;
    f.SPEC = constant >> 9 & 0xF;
    f.ADRS = constant & 0x1FF;
    return f;
}
