/*
 * Converts between hexadecimal text and numbers for addresses, words and CM words. Most parsers
 * share parseTrailingHex, which reads only the digits at the end of a text cut to a fixed width.
 * parseHex2 instead reads its two leading characters and reports bad ones.
 */
#include "console/hex.h"

#include "console/errors.h"

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    reportError(ErrorIllegalCharacter);
    return 0;
}

// Every character read is a digit, so hexDigitValue reports nothing here.
uint64_t parseTrailingHex(std::string_view text, size_t width) {
    if (text.size() > width) text = text.substr(0, width);
    // Scans back over the trailing digits: with width 4, "G12" gives 0x12, while "12G" or
    // lower-case "ab" gives 0.
    size_t start = text.size();
    while (start > 0 && hexDigitSet(text[start - 1])) --start;
    uint64_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        value = value * 16 + uint64_t(hexDigitValue(text[i]));
    }
    return value;
}

std::string formatHexDigits(uint64_t value, int digits) {
    std::string text(size_t(digits), '0');
    // Digits above the width are dropped: 0x1234 with 3 digits gives "234".
    writeHexDigits(text.data(), value, digits);
    return text;
}

unsigned parseHex2(std::string_view text) {
    char high = '0';
    char low;
    // A single character is taken as the low digit ("7" gives 0x07) and an empty text as 0.
    // Characters beyond the first two are ignored.
    if (text.size() >= 2) {
        high = text[0];
        low = text[1];
    } else {
        low = text.empty() ? '0' : text[0];
    }
    int h = hexDigitValue(high);
    int l = hexDigitValue(low);
    return unsigned(h * 16 + l);
}

unsigned parseHex3(std::string_view text) { return unsigned(parseTrailingHex(text, 3)); }
unsigned parseHex4(std::string_view text) { return unsigned(parseTrailingHex(text, 4)); }
uint16_t parseWord(std::string_view text) { return uint16_t(parseTrailingHex(text, 4)); }
uint64_t parseCMWord(std::string_view text) { return parseTrailingHex(text, 10); }

std::string formatHex2(unsigned value) { return formatHexDigits(value, 2); }
std::string formatHex3(unsigned value) { return formatHexDigits(value, 3); }
std::string formatHex4(unsigned value) { return formatHexDigits(value, 4); }
std::string formatWord(uint16_t word) { return formatHexDigits(word, 4); }
std::string formatCMWord(uint64_t word) { return formatHexDigits(word, 10); }
