// Sources that must be refused, with the message each one gives.

#include <gtest/gtest.h>

#include "asm/tests/asm_test_support.h"

namespace {

struct ErrorCase {
    const char* source;
    const char* messages;   // every message, "test.asm:line: problem\n" each
};

const ErrorCase errorCases[] = {
    {"FOO", "test.asm:1: unknown item 'FOO'\n"},
    {"NOP\n1234", "test.asm:2: unknown item '1234' (a main-memory source begins with .mm)\n"},
    {"L=XY", "test.asm:1: unknown LBUS source 'XY'\n"},
    {"R=MM", "test.asm:1: unknown RBUS source 'MM'\n"},
    {"S=IR", "test.asm:1: unknown SBUS destination 'IR'\n"},
    {"L=", "test.asm:1: 'L=' needs a value after '='\n"},
    {"SEQ=16", "test.asm:1: SEQ code must be a decimal number 0-15\n"},
    {"ALUF=8", "test.asm:1: ALUF code must be a decimal number 0-7\n"},
    {"MEMC=A", "test.asm:1: MEMC code must be a decimal number 0-3\n"},
    {"ADRS=200", "test.asm:1: ADRS value in 'ADRS=200' is outside 0-1FF\n"},
    {"R=#200", "test.asm:1: constant in 'R=#200' does not fit in ADRS (0-1FF); R=## takes 16 bits\n"},
    {"R=##10000", "test.asm:1: constant in 'R=##10000' does not fit in 16 bits (0-FFFF)\n"},
    {"ADD SUB", "test.asm:1: conflicting values for ALUF: 'ADD' and 'SUB'\n"},
    {"L=PC L=IR", "test.asm:1: conflicting values for LSRC: 'L=PC' and 'L=IR'\n"},
    {"R=#5 JUMP 6", "test.asm:1: conflicting values for ADRS: 'R=#5' and 'JUMP 6'\n"},
    {"R=##1234 JUMP 0", "test.asm:1: conflicting values for ADRS: 'R=##1234' and 'JUMP 0'\n"},
    {"R=##FFFF HALT",
     "test.asm:1: a special function cannot be named together with R=##: the 16-bit constant fills the special-function bits\n"},
    {"JUMP", "test.asm:1: 'JUMP' needs a target\n"},
    {"BRT ZER", "test.asm:1: 'BRT' needs a condition and a target\n"},
    {"DISP45", "test.asm:1: 'DISP45' needs a base address\n"},
    {"BRT ZR 1", "test.asm:1: unknown condition 'ZR' (ZER, NEG, CRY, OVR, T, C0, ALWAYS or a code 0-7)\n"},
    {"JUMP 1000", "test.asm:1: target '1000' is outside 000-FFF\n"},
    {"JUMP nowhere", "test.asm:1: undefined label 'nowhere'\n"},
    {"JUMP a$b", "test.asm:1: 'a$b' is neither a hexadecimal number nor a label\n"},
    {"JUMP 1+", "test.asm:1: '1+' is no valid expression\n"},
    {"JUMP 123456789", "test.asm:1: number '123456789' is too long\n"},
    // Branches stay in the page of the branching microinstruction.
    {"BRT ZER 200", "test.asm:1: branch target '200' (200) is outside the page 000-1FF of this microinstruction\n"},
    {".org 200\nBRF NEG back\n.org 1FF\nback: NOP",
     "test.asm:2: branch target 'back' (1FF) is outside the page 200-3FF of this microinstruction\n"},
    {".org 3FF\nBRF0 T far\nfar: NOP",
     "test.asm:2: branch target 'far' (400) is outside the page 200-3FF of this microinstruction\n"
     "test.asm:3: address 400 is outside CM (000-3FF)\n"},
    // Dispatch bases need the alignment their IR field leaves free.
    {"DISP03 105", "test.asm:1: DISP03 base '105' must be a multiple of 10 within 000-FF0\n"},
    {"DISP45 104", "test.asm:1: DISP45 base '104' must be 0-3 above a multiple of 10 within 000-FF3\n"},
    {"DISP47 110", "test.asm:1: DISP47 base '110' must be 0-3 above a multiple of 40 within 000-FC3\n"},
    {"DISP47 FC4", "test.asm:1: DISP47 base 'FC4' must be 0-3 above a multiple of 40 within 000-FC3\n"},
    {"tb: NOP\nDISP03 tb+1", "test.asm:2: DISP03 base 'tb+1' must be a multiple of 10 within 000-FF0\n"},
    // Addresses and labels.
    {"NOP\n.org 0\nHALT", "test.asm:3: address 000 already holds a word from line 1\n"},
    {".org 400", "test.asm:1: .org address 400 is outside CM (000-3FF)\n"},
    {".org", "test.asm:1: .org takes one address\n"},
    {"x: .org 10", "test.asm:1: a label cannot stand on a directive line\n"},
    {".equ x 1", "test.asm:1: unknown directive '.equ'\n"},
    {"NOP\n.mm", "test.asm:2: .mm must be the first statement of the source\n"},
    {".cm extra", "test.asm:1: unexpected 'extra' after .cm\n"},
    {"lp: NOP\nlp: HALT", "test.asm:2: label 'lp' is already defined on line 1\n"},
    {"BAD: NOP", "test.asm:1: 'BAD' cannot be a label: it reads as a hexadecimal number\n"},
    {"1x: NOP", "test.asm:1: '1x' is not a valid label (letters, digits and _, not beginning with a digit)\n"},
    // Main-memory sources.
    {".mm\n10000", "test.asm:2: word '10000' is outside 0000-FFFF\n"},
    {".mm\nstart: 0-1", "test.asm:2: word '0-1' is outside 0000-FFFF\n"},
    {".mm\n.org 3FE\n1 2 3", "test.asm:3: address 0400 is outside MM (0000-03FF)\n"},
    {".mm\nL=PC", "test.asm:2: 'L=PC' is neither a hexadecimal number nor a label\n"},
    // Every faulty line is reported, in line order, pass 1 and pass 2 alike.
    {"FOO\n.org 10\nNOP\n.org 10\nBAR\nx: JUMP y",
     "test.asm:1: unknown item 'FOO'\n"
     "test.asm:5: address 010 already holds a word from line 3\n"
     "test.asm:6: undefined label 'y'\n"},
    {"R=##1234 JUMP 1234", "test.asm:1: target '1234' is outside 000-FFF\n"},
    {"R=##9234 JUMP 234", "test.asm:1: conflicting values for COND: 'R=##9234' and 'JUMP 234'\n"},
};

TEST(AsmErrors, MessagesNameFileLineAndProblem) {
    for (const ErrorCase& c : errorCases) {
        EXPECT_EQ(assemblyErrors(c.source), c.messages) << c.source;
    }
}

// What must not be mistaken for an error.
TEST(AsmErrors, AcceptedNearMisses) {
    // Two items that agree on shared bits.
    EXPECT_EQ(assembledWord("ADD ADD", 0), assembledWord("ADD", 0));
    EXPECT_EQ(assembledWord("R=##1E05 JUMP 5", 0), 0xFBFFF01E05u);
    // A branch to the last and the first address of its page.
    EXPECT_EQ(assembledWord(".org 200\nBRT CRY 3FF", 0x200), 0xFFFFF35FFFu);
    EXPECT_EQ(assembledWord(".org 3FF\nBRT CRY 200", 0x3FF), 0xFFFFF35E00u);
    // A label at 400 after the last word may be named, and a jump reaches it.
    EXPECT_EQ(assembledWord(".org 3FF\nJUMP end\nend:", 0x3FF), 0xFFFFF05E00u);
    // A label may share its name with an item: it only ever stands before ':'
    // or where an address is expected.
    EXPECT_EQ(assembledWord("halt: HALT\nsub: CALL halt", 1), 0xFFFFF11E00u);
    // Labels are case-sensitive; Loop and loop are two labels.
    EXPECT_EQ(assembledWord("loop: NOP\nLoop: JUMP loop", 1), 0xFFFFF01E00u);
}

}  // namespace
