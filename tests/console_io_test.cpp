// The console input routines: answers, text, confirmation, decimal tokens.
#include <gtest/gtest.h>

#include <string>

#include "console/console_io.h"

namespace {

// An empty line yields carriageReturn. The remainder of a three-million-character line is thrown
// away, so the next answer comes from the next line. A final line without a line feed is read
// normally, and only the read after it finds the input exhausted.
TEST(ConsoleInput, ReadAnswerGivesTheFirstCharacterOrCR) {
    std::string output;
    std::string longLine(3'000'000, 'x');
    consoleAttachStrings("dump\n\n Y\n" + longLine + "\nq\r\nlast", &output);
    char c = 0;
    readAnswer(c);
    EXPECT_EQ(c, 'd');
    readAnswer(c);
    EXPECT_EQ(c, carriageReturn);
    readAnswer(c);
    EXPECT_EQ(c, ' ');
    readAnswer(c);
    EXPECT_EQ(c, 'x');
    readAnswer(c);
    EXPECT_EQ(c, 'q');
    readAnswer(c);
    EXPECT_EQ(c, 'l');
    EXPECT_FALSE(consoleInputExhausted());
    readAnswer(c);
    EXPECT_EQ(c, carriageReturn);
    EXPECT_TRUE(consoleInputExhausted());
}

// readText(5) keeps "ABCDE" and drops the rest of the line, so the next read gets the empty line.
// Embedded NUL bytes and trailing blanks are kept, and the CR before the LF is removed. Exhausted
// input yields "".
TEST(ConsoleInput, ReadTextCutsToItsBound) {
    std::string output;
    static const char input[] = "ABCDEF\n\nab\0cd\r\nx y \n";
    consoleAttachStrings(std::string(input, sizeof input - 1), &output);
    EXPECT_EQ(readText(5), "ABCDE");
    EXPECT_EQ(readText(5), "");
    EXPECT_EQ(readText(noBound), std::string("ab\0cd", 5));
    EXPECT_EQ(readText(10), "x y ");
    EXPECT_EQ(readText(10), "");
}

// Each line that gives no answer brings the prompt again, and five prompts are written for the
// five lines read.
TEST(ConsoleInput, ConfirmRepeatsThePromptUntilYesOrNo) {
    std::string output;
    consoleAttachStrings(" Y\n\nmaybe\nyes\nNo\n", &output);
    EXPECT_TRUE(confirmYesNo());
    EXPECT_FALSE(confirmYesNo());
    consoleFlush();
    EXPECT_EQ(output, "(Y/N):(Y/N):(Y/N):(Y/N):(Y/N):");
    output.clear();
    EXPECT_FALSE(confirmYesNo());   // end of input counts as no
}

// Only the first fourteen characters are kept, blanks included. A name of exactly fourteen
// characters comes back unchanged.
TEST(ConsoleInput, CutFileNameKeepsFourteenCharacters) {
    EXPECT_EQ(cutFileName("abcdefghijklmnopqrst"), "abcdefghijklmn");
    EXPECT_EQ(cutFileName(" a b.txt"), " a b.txt");
    EXPECT_EQ(cutFileName("abcdefghijklmn"), "abcdefghijklmn");
}

// Empty or blank lines and leading blanks or tabs are skipped, and the token ends at the next
// blank. Values wrap modulo 65536 into int16: 53191 is 65536 - 12345, so it gives -12345, and
// 40000 gives 40000 - 65536 = -25536. A sign alone or trailing letters make NotNumber, and input
// of empty lines only gives EndOfInput.
TEST(ConsoleInput, DecimalTokensSkipBlanksAndEmptyLines) {
    struct Case {
        const char* input;
        DecimalStatus status;
        int16_t value;
    };
    const Case cases[] = {
        {"10\n", DecimalStatus::Number, 10},
        {"\n  \n\t 3 rest\n", DecimalStatus::Number, 3},
        {"-12345\n", DecimalStatus::Number, -12345},
        {"53191\n", DecimalStatus::Number, -12345},
        {"40000\n", DecimalStatus::Number, -25536},
        {"65537\n", DecimalStatus::Number, 1},
        {"+7\n", DecimalStatus::Number, 7},
        {"ten\n", DecimalStatus::NotNumber, 0},
        {"12abc\n", DecimalStatus::NotNumber, 0},
        {"-\n", DecimalStatus::NotNumber, 0},
        {"\n\n", DecimalStatus::EndOfInput, 0},
    };
    for (const Case& c : cases) {
        std::string output;
        consoleAttachStrings(c.input, &output);
        std::string token;
        DecimalStatus status = readDecimalToken(token);
        EXPECT_EQ(status, c.status) << c.input;
        if (status == DecimalStatus::Number) {
            EXPECT_EQ(decimalModulo16(token), c.value) << c.input;
        }
    }
}

TEST(ConsoleInput, LongDecimalIsTakenModulo10000Hex) {
    // 123456789012345678901234567890 mod 65536, computed digit by digit.
    unsigned expected = 0;
    // Reducing after each digit keeps the expected value within unsigned range while matching the
    // full number's remainder.
    for (char d : std::string("123456789012345678901234567890")) expected = (expected * 10 + unsigned(d - '0')) % 65536;
    EXPECT_EQ(decimalModulo16("123456789012345678901234567890"), int16_t(uint16_t(expected)));
}

// Only an exact 0 or 1 is a flag; a sign and leading zeros are allowed. Anything else gives -1,
// even 65537, whose value modulo 65536 would be 1.
TEST(ConsoleInput, FlagValuesAreExact) {
    EXPECT_EQ(decimalFlagValue("1"), 1);
    EXPECT_EQ(decimalFlagValue("+1"), 1);
    EXPECT_EQ(decimalFlagValue("01"), 1);
    EXPECT_EQ(decimalFlagValue("0"), 0);
    EXPECT_EQ(decimalFlagValue("-0"), 0);
    EXPECT_EQ(decimalFlagValue("000"), 0);
    EXPECT_EQ(decimalFlagValue("2"), -1);
    EXPECT_EQ(decimalFlagValue("-1"), -1);
    EXPECT_EQ(decimalFlagValue("65537"), -1);
    EXPECT_EQ(decimalFlagValue("10"), -1);
}

}  // namespace
