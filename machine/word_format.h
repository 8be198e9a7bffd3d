// The 40-bit microinstruction word: where each of its ten fields lies, how
// wide it is, the code with which it does nothing, and the arithmetic of the
// three dispatches. The engine's decoder, the microassembler, the
// disassembler and the tests all take the layout from here.
#pragma once

#include <cstdint>

// Bits are numbered from the left: bit 0 is the most significant bit.
// Bits a-b of a 16-bit machine word, bit a being the top bit of the result.
constexpr unsigned wordField(uint16_t w, int a, int b) {
    return (unsigned(w) >> (15 - b)) & ((1u << (b - a + 1)) - 1u);
}

// Bits a-b of a 40-bit CM word.
constexpr uint64_t microField(uint64_t m, int a, int b) {
    return (m >> (39 - b)) & ((uint64_t(1) << (b - a + 1)) - 1u);
}

constexpr uint64_t cmWordMask = 0xFFFFFFFFFFull;

// Mask of bits a-b of a CM word, and a value placed at bits a-b.
constexpr uint64_t bitsMask(int a, int b) { return ((uint64_t(1) << (b - a + 1)) - 1u) << (39 - b); }
constexpr uint64_t placeBits(int a, int b, uint64_t value) { return (value << (39 - b)) & bitsMask(a, b); }

enum class FieldId : int { LSRC, RSRC, ALUF, SHFT, SDST, MEMC, SEQ, COND, SPEC, ADRS };
constexpr int fieldCount = 10;

// Where a field lies in the word and the code that does nothing, which a
// source line that leaves the field out gets.
struct FieldLayout {
    const char* name;
    int first;
    int last;
    unsigned idleCode;
};

inline constexpr FieldLayout fieldLayouts[fieldCount] = {
    {"LSRC", 0, 3, 15},    // LBUS zero
    {"RSRC", 4, 7, 15},    // RBUS zero
    {"ALUF", 8, 10, 7},    // OR without flags: passes LBUS when RBUS is zero
    {"SHFT", 11, 13, 7},   // no shift
    {"SDST", 14, 17, 15},  // no store
    {"MEMC", 18, 19, 3},   // no memory request
    {"SEQ", 20, 23, 15},   // next
    {"COND", 24, 26, 0},
    {"SPEC", 27, 30, 15},  // no special function
    {"ADRS", 31, 39, 0},
};

constexpr const FieldLayout& layoutOf(FieldId f) { return fieldLayouts[int(f)]; }
constexpr unsigned fieldMaxCode(FieldId f) { return (1u << (layoutOf(f).last - layoutOf(f).first + 1)) - 1u; }
constexpr uint64_t fieldMask(FieldId f) { return bitsMask(layoutOf(f).first, layoutOf(f).last); }
constexpr uint64_t placeField(FieldId f, uint64_t code) { return placeBits(layoutOf(f).first, layoutOf(f).last, code); }
constexpr unsigned fieldCode(uint64_t word, FieldId f) {
    return unsigned(microField(word, layoutOf(f).first, layoutOf(f).last));
}

// The word with every field at its idle code: it does nothing but go on to
// the next address.
constexpr uint64_t idleMicroWord() {
    uint64_t word = 0;
    for (int i = 0; i < fieldCount; ++i) word |= placeField(FieldId(i), fieldLayouts[i].idleCode);
    return word;
}

// The fields tile the word: each bit belongs to exactly one field.
static_assert([] {
    uint64_t covered = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const uint64_t mask = fieldMask(FieldId(i));
        if (covered & mask) return false;
        covered |= mask;
    }
    return covered == cmWordMask;
}());

// MIR bits 24-39: the 16-bit constant of RSRC 11 (over COND, SPEC and ADRS).
constexpr int constantFirstBit = 24;
constexpr uint16_t microConstant(uint64_t m) { return uint16_t(microField(m, constantFirstBit, 39)); }

// The dispatches of SEQ 5, 6 and 7. Each goes to a base that the word's
// COND and ADRS give, plus its IR field times a step: SEQ 5 on IR bits 0-3
// with step 1 from (MIR bits 32-39) x 10; SEQ 6 on IR bits 4-5 and SEQ 7 on
// IR bits 4-7, both with step 4, from (MIR bits 31-37) x 10 or (MIR bits
// 31-35) x 40, plus MIR bits 38-39, plus 800 when bit 26 (the low bit of
// COND) is set.
constexpr unsigned dispatchBase(unsigned seq, unsigned cond, unsigned adrs) {
    const unsigned high = (cond & 1u) * 0x800;
    switch (seq) {
        case 5: return (adrs & 0xFFu) * 0x10;
        case 6: return high + (adrs >> 2) * 0x10 + (adrs & 3u);
        default: return high + (adrs >> 4) * 0x40 + (adrs & 3u);   // 7
    }
}
// The IR field a dispatch adds, already times its step.
constexpr unsigned dispatchOffset(unsigned seq, uint16_t ir) {
    switch (seq) {
        case 5: return wordField(ir, 0, 3);
        case 6: return wordField(ir, 4, 5) * 4;
        default: return wordField(ir, 4, 7) * 4;   // 7
    }
}
constexpr unsigned dispatchAddress(unsigned seq, unsigned cond, unsigned adrs, uint16_t ir) {
    return dispatchBase(seq, cond, adrs) + dispatchOffset(seq, ir);
}
