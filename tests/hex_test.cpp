// Table tests of the hexadecimal parsers and formatters.
#include <gtest/gtest.h>

#include <string>

#include "console/console_io.h"
#include "console/hex.h"
#include "machine/machine_state.h"
#include "machine/step_plan.h"

namespace {

struct ParseCase {
    const char* text;
    unsigned (*parse)(std::string_view);
    unsigned expected;
};

// parseHex3 looks only at the first three characters and parseHex4 at the first four, and of those
// only the digits after the last character outside 0-9 A-F count. So "  3FF" is cut to "  3" and
// gives 3, "3F " ends in a blank and gives 0, and lower case is no digit, so "1a" gives 0.
TEST(HexParse, AddressParsersReadTheTrailingDigitsOfTheCutText) {
    const ParseCase cases[] = {
        {"3FF", parseHex3, 0x3FF}, {"3ff", parseHex3, 0},     {"A1", parseHex3, 0xA1},
        {"1a", parseHex3, 0},      {" 3F", parseHex3, 0x3F},  {"3F ", parseHex3, 0},
        {"  3FF", parseHex3, 3},   {"3FF0", parseHex3, 0x3FF}, {"", parseHex3, 0},
        {".", parseHex3, 0},       {"12345", parseHex4, 0x1234}, {"FFFF", parseHex4, 0xFFFF},
        {"x12", parseHex4, 0x12},  {"", parseHex4, 0},        {"0400", parseHex3, 0x040},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(c.parse(c.text), c.expected) << '"' << c.text << '"';
    }
}

// parseWord reads its text the same way, right-aligned, so a trailing blank or lower-case letter
// gives 0; parseCMWord keeps the first ten digits, so "123456789ABC" gives 123456789A.
TEST(HexParse, WordsAreRightAligned) {
    EXPECT_EQ(parseWord("1"), 0x0001);
    EXPECT_EQ(parseWord("8000"), 0x8000);
    EXPECT_EQ(parseWord("FFFF"), 0xFFFF);
    EXPECT_EQ(parseWord("12 "), 0);
    EXPECT_EQ(parseWord("1a"), 0);
    EXPECT_EQ(parseCMWord("1"), 1u);
    EXPECT_EQ(parseCMWord("123456789ABC"), 0x123456789Aull);
    EXPECT_EQ(parseCMWord("AA1F0F1E01"), 0xAA1F0F1E01ull);
    EXPECT_EQ(formatWord(parseWord("1")), "0001");
    EXPECT_EQ(formatCMWord(parseCMWord("1")), "0000000001");
}

// Higher digits are dropped to keep the width: 0x1000 in three digits shows as 000.
TEST(HexFormat, FixedWidthsKeepOnlyTheLowestDigits) {
    EXPECT_EQ(formatHex2(5), "05");
    EXPECT_EQ(formatHex2(0xFF), "FF");
    EXPECT_EQ(formatHex3(0), "000");
    EXPECT_EQ(formatHex3(0x1000), "000");
    EXPECT_EQ(formatHex3(0x3FF), "3FF");
    EXPECT_EQ(formatHex4(0x3FF), "03FF");
    EXPECT_EQ(formatWord(0xABCD), "ABCD");
    EXPECT_EQ(formatCMWord(0xFFFFFFFFFFull), "FFFFFFFFFF");
    EXPECT_EQ(formatCMWord(0x0123456789ull), "0123456789");
}

// parseHex2 reports error 6 for every bad character; capture the console.
std::string parseHex2Capturing(const char* text, unsigned& value) {
    std::string output;
    // The console reads an empty input and writes into `output`, and it is flushed before `output`
    // is returned so that every report is in it.
    consoleAttachStrings("", &output);
    value = parseHex2(text);
    consoleFlush();
    return output;
}

// Unlike parseHex3, parseHex2 takes lower case and reads only two characters, so the Z of "A1Z" is
// never looked at; a bad character counts as the digit 0 and is reported once, so "5G" gives 50
// and "  " gives two reports.
TEST(HexParse, ParseHex2ReportsEachBadCharacter) {
    const std::string error6 = "\nERROR  6 ILLEGAL CHARACTER !\n\n";
    unsigned value = 0;
    EXPECT_EQ(parseHex2Capturing("5", value), "");
    EXPECT_EQ(value, 0x05u);
    EXPECT_EQ(parseHex2Capturing("ff", value), "");
    EXPECT_EQ(value, 0xFFu);
    EXPECT_EQ(parseHex2Capturing("5G", value), error6);
    EXPECT_EQ(value, 0x50u);
    EXPECT_EQ(parseHex2Capturing("G5", value), error6);
    EXPECT_EQ(value, 0x05u);
    EXPECT_EQ(parseHex2Capturing("  ", value), error6 + error6);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(parseHex2Capturing("A1Z", value), "");
    EXPECT_EQ(value, 0xA1u);
}

// Bit 0 is the leftmost bit: 0xEC01 is 1110 1100 0000 0001, so bits 4-5 are 11, which is 3. In the
// 40-bit microword, bits 31-39 are the lowest nine, so ...789A gives 0x09A.
TEST(MachineFields, BitsAreNumberedFromTheLeft) {
    EXPECT_EQ(wordField(0xEC01, 0, 7), 0xECu);
    EXPECT_EQ(wordField(0xEC01, 8, 15), 0x01u);
    EXPECT_EQ(wordField(0xEC01, 0, 3), 0xEu);
    EXPECT_EQ(wordField(0xEC01, 4, 5), 3u);
    EXPECT_EQ(wordField(0xEC01, 6, 7), 0u);
    EXPECT_EQ(wordField(0x1234, 0, 15), 0x1234u);
    EXPECT_EQ(wordField(0x0001, 15, 15), 1u);
    EXPECT_EQ(wordField(0x8000, 0, 0), 1u);
    EXPECT_EQ(microField(0x123456789Aull, 0, 3), 1u);
    EXPECT_EQ(microField(0x123456789Aull, 36, 39), 0xAu);
    EXPECT_EQ(microField(0x123456789Aull, 31, 39), 0x09Au);
}

// The expected values fit ten fields taken from the left with widths 4,4,3,3,4,2,4,3,4,9, which is
// 40 bits. For 0xAA1F0F1E01: LSRC 1010=10, RSRC 1010=10, ALUF 000, SHFT 111=7, SDST 1100=12, MEMC
// 00, SEQ 1111=15, COND 000, SPEC 1111=15, and ADRS the low nine bits, 1.
TEST(MachineFields, DecodeSplitsTheTenFields) {
    MicroFields f = decodeMicroWord(0xAA1F0F1E01ull);
    EXPECT_EQ(f.LSRC, 10);
    EXPECT_EQ(f.RSRC, 10);
    EXPECT_EQ(f.ALUF, 0);
    EXPECT_EQ(f.SHFT, 7);
    EXPECT_EQ(f.SDST, 12);
    EXPECT_EQ(f.MEMC, 0);
    EXPECT_EQ(f.SEQ, 15);
    EXPECT_EQ(f.COND, 0);
    EXPECT_EQ(f.SPEC, 15);
    EXPECT_EQ(f.ADRS, 1);
    MicroFields ones = decodeMicroWord(0xFFFFFFFFFFull);
    EXPECT_EQ(ones.LSRC, 15);
    EXPECT_EQ(ones.ALUF, 7);
    EXPECT_EQ(ones.MEMC, 3);
    EXPECT_EQ(ones.COND, 7);
    EXPECT_EQ(ones.ADRS, 0x1FF);
}

}  // namespace
