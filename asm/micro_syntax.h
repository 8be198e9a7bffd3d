// The source names of the microinstruction fields and their codes, shared by
// the assembler and the disassembler so that the two always agree. The
// layout of the word itself is machine/word_format.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/word_format.h"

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
