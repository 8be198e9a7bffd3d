/*
 * Holds two text helpers: ASCII upper-casing that leaves other bytes unchanged, and zero-filled,
 * fixed-width hexadecimal text of a value.
 */
#include "asm/micro_syntax.h"

#include "console/hex.h"

std::string asciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return upper;
}

std::string hexText(uint64_t value, int digits) {
    std::string text(size_t(digits), '0');
    writeHexDigits(text.data(), value, digits);
    return text;
}
