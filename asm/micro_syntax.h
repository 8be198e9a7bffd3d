// The source names of the microinstruction fields and their codes, shared by
// the assembler and the disassembler so that the two always agree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class FieldId : int { LSRC, RSRC, ALUF, SHFT, SDST, MEMC, SEQ, COND, SPEC, ADRS };
constexpr int fieldCount = 10;

// Where a field lies in the 40-bit word (bit 0 is the most significant bit)
// and the code it takes when a source line leaves it out: the code that does
// nothing.
struct FieldLayout {
    const char* name;
    int first;
    int last;
    unsigned idleCode;
};

extern const FieldLayout fieldLayouts[fieldCount];

inline const FieldLayout& layoutOf(FieldId f) { return fieldLayouts[int(f)]; }
inline unsigned fieldMaxCode(FieldId f) {
    return (1u << (layoutOf(f).last - layoutOf(f).first + 1)) - 1u;
}

// Mask of bits a-b of a CM word, and a value placed at bits a-b.
constexpr uint64_t bitsMask(int a, int b) {
    return ((uint64_t(1) << (b - a + 1)) - 1u) << (39 - b);
}
constexpr uint64_t placeBits(int a, int b, uint64_t value) {
    return (value << (39 - b)) & bitsMask(a, b);
}
uint64_t fieldMask(FieldId f);
uint64_t placeField(FieldId f, uint64_t code);
unsigned fieldCode(uint64_t word, FieldId f);

// The word a line with no field items assembles to: every field at its idle code.
uint64_t idleMicroWord();

// Codes with a name of their own. SEQ, ALUF, SHFT, MEMC and SPEC names are
// items by themselves ("ADD", "JUMP"); LSRC, RSRC and SDST names are the
// operands of "L=", "R=" and "S="; COND names are the condition operands of
// the branch items. A code without a name (an undefined code, and RSRC 10
// and 11, which are written "R=#" and "R=##") gives nullptr.
const char* codeName(FieldId f, unsigned code);

// The code whose name is `upperName` (upper case), or -1.
int findCode(FieldId f, std::string_view upperName);

// `digits` upper-case hexadecimal digits of `value` (its lowest digits).
std::string hexText(uint64_t value, int digits);

// ASCII upper case; other bytes unchanged.
std::string asciiUpper(std::string_view text);
