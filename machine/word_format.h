// The 40-bit microinstruction word: where each of its ten fields lies, how
// wide it is, the code with which it does nothing, and where the 16-bit
// constant lies. The engine's decoder, the microassembler, the disassembler
// and the tests all take the layout from here; the codes of the fields are
// micro_codes.h, the targets a word names targets.h.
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
constexpr uint64_t constantMask = bitsMask(constantFirstBit, 39);
constexpr uint16_t microConstant(uint64_t m) { return uint16_t(microField(m, constantFirstBit, 39)); }
constexpr uint64_t placeConstant(uint16_t value) { return placeBits(constantFirstBit, 39, value); }
