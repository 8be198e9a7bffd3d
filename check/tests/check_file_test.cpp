// The check file format: what each statement reads into, and every problem
// that makes a file unusable, with its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_file.h"

namespace {

// Parses the text under the name t.check and returns the problems. It also asserts that the parser
// calls the file usable exactly when no problem was reported.
std::vector<std::string> problemsOf(const std::string& text) {
    CheckFile file;
    std::vector<std::string> errors;
    const bool usable = parseCheckFile(text, "t.check", file, errors);
    EXPECT_EQ(usable, errors.empty());
    return errors;
}

TEST(CheckFile, ReadsEveryStatement) {
    // Four setup statements stand before the first check, then two checks follow. Case is ignored
    // in statement words (LOAD) and names (pc), and a '#' starts a comment only after a blank.
    const std::string text =
        "# a comment line\n"
        "load isa.asm\n"
        "LOAD @tests/t1.mm   # a name beside the check file\n"
        "cards \"AB\\r\\n\\x1A\\\"\\\\\\t\"\n"
        "budget 5000\n"
        "\n"
        "check ADD Rb,#w(Ra): # is part of a name unless a blank comes before it\n"
        "  points 3\n"
        "  set R0=5 pc=01fF ZER=1 FLAG=101010 CMAR=3FF C=A5 FSR=000F\n"
        "  mm 0010 7000 0007 F000\n"
        "  cm 3FE AA1F0F1E01 1\n"
        "  break 040\n"
        "  run 010 limit 3000\n"
        "  expect R0=00?5 ZER=1 FLAG=1?0??1 FSR=F IOBUS=*\n"
        "  expect mm 0010 = 7000 * 00?? \n"
        "  expect cm 100-1FF = FFFFFF1E00\n"
        "  expect printer \"HI\\r\\n\"\n"
        "  expect printer file expected.lpt\n"
        "  expect end error 12\n"
        "  expect end break 040\n"
        "  expect steps <= 1200\n"
        "  run cnt\n"
        "  expect end halt\n"
        "  expect steps = 7\n"
        "check second\n"
        "  cards file deck.txt\n"
        "  run\n"
        "  expect end ov\n";
    CheckFile file;
    std::vector<std::string> errors;
    ASSERT_TRUE(parseCheckFile(text, "t.check", file, errors)) << (errors.empty() ? "" : errors[0]);
    // The setup statements are the two loads, the cards and the budget, in file order.
    ASSERT_EQ(file.setup.size(), 4u);
    EXPECT_EQ(file.setup[0].kind, StatementKind::Load);
    EXPECT_EQ(file.setup[0].file, "isa.asm");
    // The @ prefix stays in the stored name and the trailing comment is dropped; lines count from
    // 1.
    EXPECT_EQ(file.setup[1].file, "@tests/t1.mm");
    EXPECT_EQ(file.setup[1].line, 3);
    EXPECT_TRUE(file.setup[2].inlineText);
    EXPECT_EQ(file.setup[2].text, std::string("AB\r\n\x1A\"\\\t"));
    EXPECT_EQ(file.setup[3].number, 5000u);

    ASSERT_EQ(file.checks.size(), 2u);
    const Check& check = file.checks[0];
    // The name keeps "#w" and the final ':' because no blank precedes that '#'; the comment after
    // " #" is dropped.
    EXPECT_EQ(check.name, "ADD Rb,#w(Ra):");
    EXPECT_EQ(check.line, 7);
    EXPECT_EQ(check.points, 3);
    // Sixteen statements: set, mm, cm, break, run, eight expects, run cnt and two more expects;
    // points is stored on the check, not as a statement.
    ASSERT_EQ(check.statements.size(), 16u);

    const Statement& set = check.statements[0];
    ASSERT_EQ(set.settings.size(), 7u);
    EXPECT_EQ(itemNameText(set.settings[0].item), "R0");
    EXPECT_EQ(set.settings[0].value, 5u);
    // "pc" is stored as PC and "01fF" reads as 0x1FF.
    EXPECT_EQ(itemNameText(set.settings[1].item), "PC");
    EXPECT_EQ(set.settings[1].value, 0x1FFu);
    EXPECT_EQ(set.settings[2].item.kind, ItemName::Flag);
    // ZER sets one flag, while FLAG takes all six as binary digits: "101010" is 0b101010.
    EXPECT_EQ(set.settings[3].item.kind, ItemName::Flags);
    EXPECT_EQ(set.settings[3].value, 0b101010u);
    EXPECT_EQ(set.settings[4].value, 0x3FFu);
    EXPECT_EQ(set.settings[5].value, 0xA5u);
    // set accepts FSR=000F as 0xF, while expect takes one digit only (see the cases below).
    EXPECT_EQ(set.settings[6].value, 0xFu);

    const Statement& mm = check.statements[1];
    EXPECT_EQ(mm.memory, Memory::MM);
    EXPECT_EQ(mm.address, 0x10u);
    EXPECT_EQ(mm.words, (std::vector<uint64_t>{0x7000, 7, 0xF000}));
    const Statement& cm = check.statements[2];
    EXPECT_EQ(cm.memory, Memory::CM);
    // A cm word holds up to 10 hexadecimal digits, kept in 64 bits.
    EXPECT_EQ(cm.words, (std::vector<uint64_t>{0xAA1F0F1E01, 1}));
    EXPECT_EQ(check.statements[3].address, 0x40u);

    const Statement& run = check.statements[4];
    // "run 010 limit 3000" starts at 0x10 with a limit of 3000.
    EXPECT_EQ(run.address, 0x10u);
    EXPECT_FALSE(run.noLimit);
    EXPECT_EQ(run.limit, 3000);

    const Statement& items = check.statements[5];
    ASSERT_EQ(items.expectedItems.size(), 5u);
    // Each '?' clears its nibble from the mask: R0=00?5 gives value 0x0005 and mask 0xFF0F.
    EXPECT_EQ(items.expectedItems[0].pattern.value, 0x0005u);
    EXPECT_EQ(items.expectedItems[0].pattern.mask, 0xFF0Fu);
    EXPECT_EQ(items.expectedItems[2].pattern.value, 0b100001u);
    EXPECT_EQ(items.expectedItems[2].pattern.mask, 0b101001u);
    EXPECT_EQ(items.expectedItems[3].pattern.mask, 0xFu);
    // IOBUS=* accepts any value: its mask is 0.
    EXPECT_EQ(items.expectedItems[4].pattern.mask, 0u);

    const Statement& words = check.statements[6];
    EXPECT_EQ(words.lastAddress, 0x12u);
    ASSERT_EQ(words.patterns.size(), 3u);
    EXPECT_EQ(words.patterns[1].mask, 0u);
    EXPECT_EQ(words.patterns[2].mask, 0xFF00u);
    const Statement& range = check.statements[7];
    // A range 100-1FF carries one pattern that every address in it must match.
    EXPECT_EQ(range.address, 0x100u);
    EXPECT_EQ(range.lastAddress, 0x1FFu);
    EXPECT_EQ(range.patterns.size(), 1u);

    EXPECT_EQ(check.statements[8].text, "HI\r\n");
    // "printer file" names a file that holds the expected output instead of inline text.
    EXPECT_FALSE(check.statements[9].inlineText);
    EXPECT_EQ(check.statements[9].file, "expected.lpt");
    EXPECT_EQ(check.statements[10].end, EndKind::Error);
    EXPECT_EQ(check.statements[10].number, 12u);
    EXPECT_EQ(check.statements[11].end, EndKind::BreakPoint);
    EXPECT_EQ(check.statements[11].number, 0x40u);
    // "<= 1200" sets atMost; "= 7" in statement 15 leaves it false.
    EXPECT_TRUE(check.statements[12].atMost);
    EXPECT_EQ(check.statements[12].number, 1200u);
    // "run cnt" continues the earlier run, and with no limit given it sets noLimit.
    EXPECT_TRUE(check.statements[13].continueRun);
    EXPECT_TRUE(check.statements[13].noLimit);
    EXPECT_FALSE(check.statements[15].atMost);

    const Check& second = file.checks[1];
    // Points default to 1 when the check gives none.
    EXPECT_EQ(second.points, 1);
    EXPECT_EQ(second.statements[0].file, "deck.txt");
    // A bare run starts at address 0, and "ov" means the overflow lamp.
    EXPECT_EQ(second.statements[1].address, 0u);
    EXPECT_EQ(second.statements[2].end, EndKind::OverflowLamp);
}

TEST(CheckFile, ProblemsNameTheirLine) {
    struct Case {
        std::string text;
        std::string problem;
    };
    // A check that has already run, so that cases can test statements allowed only after a run.
    const std::string run = "check c\nrun\n";
    // Each case pairs a text with the first problem it must produce, named by file and line
    // counted from 1. Address bounds come from 0-3FF, so "mm 03FF 1 2" runs past the end.
    const Case cases[] = {
        {"", "t.check:1: the file holds no check (begin one with \"check NAME\")"},
        {"check c\nrun\n", "t.check:1: the check \"c\" expects nothing"},
        {"check\nexpect R0=0\n", "t.check:1: a check needs a name: check NAME"},
        {"check c\nexpect R0=0\ncheck c\nexpect R0=0\n", "t.check:3: a second check named \"c\""},
        {"frobnicate\n",
         "t.check:1: unknown statement \"frobnicate\" (check, points, load, cards, set, mm, cm, break, budget, run, "
         "expect)"},
        {"run\ncheck c\nexpect R0=0\n",
         "t.check:1: runs and expectations belong to a check: begin one with \"check NAME\""},
        {"expect R0=0\ncheck c\nexpect R0=0\n",
         "t.check:1: runs and expectations belong to a check: begin one with \"check NAME\""},
        {"points 2\ncheck c\nexpect R0=0\n", "t.check:1: points belong to a check"},
        {"check c\npoints two\nexpect R0=0\n", "t.check:2: points takes one number, 0 to 1000000: points N"},
        {"check c\npoints 1\npoints 2\nexpect R0=0\n", "t.check:3: the check's points are given twice"},
        {"check c\nexpect end halt\n",
         "t.check:2: this expects something of a run, but the check has not run the machine yet"},
        {"check c\nexpect printer \"\"\n",
         "t.check:2: this expects something of a run, but the check has not run the machine yet"},
        {run + "cards \"x\"\nexpect R0=0\n", "t.check:3: the cards must be given before the check's first run"},
        {"load\ncheck c\nexpect R0=0\n", "t.check:1: load takes one file name"},
        {"load \"a b.cm\" x\ncheck c\nexpect R0=0\n", "t.check:1: load takes one file name"},
        {"load @\ncheck c\nexpect R0=0\n",
         "t.check:1: \"@\" alone names no file: @NAME is the file NAME beside the check file"},
        {"cards\ncheck c\nexpect R0=0\n", "t.check:1: cards takes a file name or a \"text\""},
        {"cards \"AB\ncheck c\nexpect R0=0\n", "t.check:1: the string is not closed (a \" is missing)"},
        {"cards \"\\q\"\ncheck c\nexpect R0=0\n",
         "t.check:1: unknown escape \\q (use \\n \\r \\t \\\\ \\\" or \\xHH)"},
        {"cards \"\\x4\"\ncheck c\nexpect R0=0\n", "t.check:1: \\x takes two hexadecimal digits"},
        {"set\ncheck c\nexpect R0=0\n", "t.check:1: set takes NAME=VALUE pairs, such as set R0=0005 ZER=1"},
        {"set R0 5\ncheck c\nexpect R0=0\n", "t.check:1: set takes NAME=VALUE pairs, such as set R0=0005 ZER=1"},
        {"set R8=1\ncheck c\nexpect R0=0\n",
         "t.check:1: no register, bus or flag is named \"R8\" (CMAR MAR C PC IR FLAG FSR R0 R1 R2 R3 R4 R5 R6 R7 "
         "LBUS RBUS ABUS SBUS IOBUS ZER NEG CRY OVR CZ T)"},
        {"set R0=12345\ncheck c\nexpect R0=0\n",
         "t.check:1: R0 takes a hexadecimal value of at most 4 digits, not \"12345\""},
        {"set C=100\ncheck c\nexpect R0=0\n",
         "t.check:1: C takes a hexadecimal value of at most 2 digits, not \"100\""},
        {"set R0=?\ncheck c\nexpect R0=0\n", "t.check:1: R0 takes a hexadecimal value of at most 4 digits, not \"?\""},
        {"set MAR=400\ncheck c\nexpect R0=0\n", "t.check:1: MAR takes an address 0-3FF, as the C command does"},
        {"set CMAR=400\ncheck c\nexpect R0=0\n", "t.check:1: CMAR takes an address 0-3FF, as the C command does"},
        {"set ZER=2\ncheck c\nexpect R0=0\n", "t.check:1: ZER takes 0 or 1"},
        {"set FLAG=1010\ncheck c\nexpect R0=0\n",
         "t.check:1: FLAG takes six digits 0 or 1, ZER NEG CRY OVR CZ T in this order"},
        {"mm 0000\ncheck c\nexpect R0=0\n", "t.check:1: mm takes an address and the words from there: mm ADDR WORD..."},
        {"mm 0400 1\ncheck c\nexpect R0=0\n", "t.check:1: an MM address is 0-3FF, not \"0400\""},
        {"cm 1000 1\ncheck c\nexpect R0=0\n", "t.check:1: a CM address is 0-3FF, not \"1000\""},
        {"mm 03FF 1 2\ncheck c\nexpect R0=0\n", "t.check:1: the words run past address 3FF"},
        {"mm 0000 10000\ncheck c\nexpect R0=0\n",
         "t.check:1: an MM word has at most 4 hexadecimal digits, not \"10000\""},
        {"cm 000 12345678901\ncheck c\nexpect R0=0\n",
         "t.check:1: a CM word has at most 10 hexadecimal digits, not \"12345678901\""},
        {"break 1000\ncheck c\nexpect R0=0\n",
         "t.check:1: break takes a CM address of at most three hexadecimal digits: break ADDR"},
        {"budget 0\ncheck c\nexpect R0=0\n", "t.check:1: budget takes a number of steps, 1 or more: budget N"},
        {"check c\nrun 400\nexpect R0=0\n", "t.check:2: a CM address is 0-3FF, not \"400\""},
        {"check c\nrun 000 limit 32768\nexpect R0=0\n",
         "t.check:2: run takes a start address or cnt, then optionally limit N (0-32767): run 000 limit 5000"},
        {"check c\nrun 000 steps 5\nexpect R0=0\n",
         "t.check:2: run takes a start address or cnt, then optionally limit N (0-32767): run 000 limit 5000"},
        {"check c\nexpect\n", "t.check:2: expect what? (NAME=VALUE, mm, cm, printer, end or steps)"},
        {"check c\nexpect R0\n",
         "t.check:2: expect takes NAME=VALUE pairs (expect R0=0005 ZER=1), or mm, cm, printer, end or steps"},
        {"check c\nexpect R0=00000\n", "t.check:2: R0 has 4 hexadecimal digits (? for any digit), not \"00000\""},
        {"check c\nexpect R0=0g\n", "t.check:2: R0 has 4 hexadecimal digits (? for any digit), not \"0g\""},
        {"check c\nexpect FSR=000F\n",
         "t.check:2: the console shows one digit of FSR, its last: expect FSR=D with one hexadecimal digit"},
        {"check c\nexpect ZER=?\n", "t.check:2: ZER is 0 or 1"},
        {"check c\nexpect FLAG=1\n", "t.check:2: FLAG takes six digits 0, 1 or ?, ZER NEG CRY OVR CZ T in this order"},
        {run + "expect end\n", "t.check:3: expect end takes halt, ov, limit, error N or break ADDR"},
        {run + "expect end error 18\n", "t.check:3: the console's errors are numbered 1 to 17"},
        {run + "expect end break 1000\n",
         "t.check:3: expect end break takes a CM address of at most three hexadecimal digits"},
        {run + "expect steps 5\n", "t.check:3: expect steps takes <= N or = N"},
        {"check c\nexpect mm 0000 0001\n", "t.check:2: expect mm takes ADDR = WORD... or FIRST-LAST = WORD"},
        {"check c\nexpect mm 0010-000F = 0\n", "t.check:2: the range ends below its start"},
        {"check c\nexpect mm 0000-0003 = 0 1\n", "t.check:2: a range takes one word, which every address of it must hold"},
        {"check c\nexpect mm 03FF = 0 1\n", "t.check:2: the words run past address 3FF"},
        {"check c\nexpect cm 000 = X\n",
         "t.check:2: a CM word has at most 10 hexadecimal digits (? for any digit, * for any word), not \"X\""},
    };
    // SCOPED_TRACE names the failing case's text; only the first problem is compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> errors = problemsOf(c.text);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], c.problem);
    }
}

TEST(CheckFile, EveryFaultyLineIsReported) {
    // Four faulty lines in one file must all be reported, not only the first.
    const std::vector<std::string> errors =
        problemsOf("load\ncheck a\nset R9=1\nexpect R0=0\ncheck b\nrun\nexpect end never\ncheck c\nrun\n");
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "t.check:1: load takes one file name",
                          "t.check:3: no register, bus or flag is named \"R9\" (CMAR MAR C PC IR FLAG FSR R0 R1 R2 R3 "
                          "R4 R5 R6 R7 LBUS RBUS ABUS SBUS IOBUS ZER NEG CRY OVR CZ T)",
                          "t.check:7: expect end takes halt, ov, limit, error N or break ADDR",
                          "t.check:5: the check \"b\" expects nothing",
                          "t.check:8: the check \"c\" expects nothing",
                      }));
}

TEST(CheckFile, InlineTextRoundTripsThroughItsQuotedForm) {
    std::string bytes;
    // All 256 byte values, including control bytes, the quote and the backslash, must come back
    // unchanged through quotedText and parsing.
    for (int c = 0; c < 256; ++c) bytes.push_back(char(c));
    CheckFile file;
    std::vector<std::string> errors;
    ASSERT_TRUE(parseCheckFile("cards " + quotedText(bytes) + "\ncheck c\nexpect R0=0\n", "t.check", file, errors));
    EXPECT_EQ(file.setup[0].text, bytes);
}

}  // namespace
