// Small text helpers of the assembler and the disassembler. The names of the
// fields' codes are the machine's own (machine/micro_codes.h), the layout of
// the word machine/word_format.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// `digits` upper-case hexadecimal digits of `value` (its lowest digits).
std::string hexText(uint64_t value, int digits);

// ASCII upper case; other bytes unchanged.
std::string asciiUpper(std::string_view text);
