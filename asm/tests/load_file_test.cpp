// The load file written by the assembler and read by the disassembler.

#include <gtest/gtest.h>

#include "asm/load_file.h"

namespace {

TEST(AsmLoadFile, WritesOnlyDefinedAddressesInRisingOrder) {
    MemoryImage cm;
    // The CM records use three address digits and ten data digits, while MM records use four of
    // each. Every line ends in CR LF.
    cm.words = {{0x3FF, 0xFFFFFFFFFF}, {0x01F, 0x0123456789}, {0x000, 0xAA1F0F1E01}};
    EXPECT_EQ(formatLoadFile(cm), "CM\r\n000  AA1F0F1E01\r\n01F  0123456789\r\n3FF  FFFFFFFFFF\r\n");

    MemoryImage mm;
    mm.isMM = true;
    mm.words = {{0x010, 0x8001}, {0x3FF, 0x0000}};
    EXPECT_EQ(formatLoadFile(mm), "MM\r\n0010  8001\r\n03FF  0000\r\n");

    // A default image is CM, so an empty one writes just the CM header.
    MemoryImage empty;
    EXPECT_EQ(formatLoadFile(empty), "CM\r\n");
}

TEST(AsmLoadFile, ReadsWhatItWrites) {
    MemoryImage cm;
    cm.words = {{0x000, 0x0000000001}, {0x155, 0xFEDCBA9876}, {0x3FF, 0xFFFFFFFFFF}};
    MemoryImage back;
    std::vector<std::string> errors;
    // The header alone sets isMM back to false for a CM file.
    ASSERT_TRUE(readLoadFile(formatLoadFile(cm), "a.cm", back, errors));
    EXPECT_FALSE(back.isMM);
    EXPECT_EQ(back.words, cm.words);
}

// The simulator's loading rules: remarks behind the record, any separator,
// short fields right-aligned, lines without digits skipped, later records
// winning, LF or CR LF, Ctrl-Z ending the data.
TEST(AsmLoadFile, ReadsByTheLoaderRules) {
    const char* text =
        "CM and a remark\n"
        "000  AA1F0F1E01 remark after column 15\r\n"
        "001xx0000000002\n"
        "1F   12\n"
        "\n"
        "   blank address field\n"
        "002  lower-case data ab\n"
        "003  aa\n"
        "001  0000000003\n"
        "004  0000000004\x1A"
        "005  0000000005\n";
    MemoryImage image;
    std::vector<std::string> errors;
    ASSERT_TRUE(readLoadFile(text, "rules.cm", image, errors));
    const std::map<unsigned, uint64_t> expected = {
        {0x000, 0xAA1F0F1E01}, {0x001, 0x0000000003}, {0x01F, 0x12}, {0x004, 0x4}};
    EXPECT_EQ(image.words, expected);

    MemoryImage mm;
    // "0011--FFFF" accepts dashes as the separator. "03FF  12345" reads only four data digits,
    // giving 0x1234.
    ASSERT_TRUE(readLoadFile("MM\n0010  8001\n0011--FFFF\n03FF  12345\n", "rules.mm", mm, errors));
    EXPECT_TRUE(mm.isMM);
    const std::map<unsigned, uint64_t> mmExpected = {{0x10, 0x8001}, {0x11, 0xFFFF}, {0x3FF, 0x1234}};
    EXPECT_EQ(mm.words, mmExpected);
}

TEST(AsmLoadFile, RefusesBadHeadersAndAddresses) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "f:1: not a load file: the first line must begin with CM or MM"},
        {"cm\n000  1\n", "f:1: not a load file: the first line must begin with CM or MM"},
        {" CM\n", "f:1: not a load file: the first line must begin with CM or MM"},
        {"C\n", "f:1: not a load file: the first line must begin with CM or MM"},
        {"CM\n000  1\n400  1\n", "f:3: address 400 is outside CM (000-3FF)"},
        {"MM\r\n\r\nFFFF  1\r\n", "f:3: address FFFF is outside MM (0000-03FF)"},
    };
    for (const Case& c : cases) {
        MemoryImage image;
        std::vector<std::string> errors;
        EXPECT_FALSE(readLoadFile(c.text, "f", image, errors)) << c.text;
        // Each bad text yields exactly one error.
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0], c.error);
    }
}

}  // namespace
