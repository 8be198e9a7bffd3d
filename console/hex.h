// Fixed-width hexadecimal text forms of addresses, words and CM words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "0"-"9" and "A"-"F": the characters that count as digits in every parser but
// parseHex2 and in load files.
inline bool hexDigitSet(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int hexDigitValue(char c);          // lower case allowed; other characters: error 6, value 0
// The upper-case digit of the lowest four bits of `value`.
inline char hexDigitChar(int value) { return "0123456789ABCDEF"[value & 0xF]; }

// Cuts the text to `width` characters and reads the trailing run of
// hexDigitSet characters as a right-aligned number; no digit gives 0.
uint64_t parseTrailingHex(std::string_view text, size_t width);
unsigned parseHex2(std::string_view text);
unsigned parseHex3(std::string_view text);
unsigned parseHex4(std::string_view text);
uint16_t parseWord(std::string_view text);
uint64_t parseCMWord(std::string_view text);

std::string formatHexDigits(uint64_t value, int digits);   // the lowest `digits` digits
std::string formatHex2(unsigned value);
std::string formatHex3(unsigned value);
std::string formatHex4(unsigned value);
std::string formatWord(uint16_t word);
std::string formatCMWord(uint64_t word);

// Allocation-free forms: write exactly `digits` upper-case digits (the lowest ones).
inline void writeHexDigits(char* out, uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = hexDigitChar(int(value & 0xF));
        value >>= 4;
    }
}
