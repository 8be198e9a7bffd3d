// Instruction declarations in a microprogram source (.decode, .regs,
// .instr): what they declare, every malformed declaration with its message,
// and the check against the microcode: overlapping encodings, and operation
// codes that the dispatch does not lead to their label.

#include <gtest/gtest.h>

#include <string>

#include "asm/tests/asm_test_support.h"

namespace {

// A small microprogram whose operation codes lead to every kind of path:
// straight to a handler, through a call and its return, through a second
// dispatch, to a flag branch, a return with nothing to return to, a new load
// of IR, a loop, an undefined SEQ, an address without a word, an ALWAYS
// branch, a stepped IR field, endless calls and a 16-bit constant whose bits
// lie where SPEC would be.
const std::string microcode =
    "fetch:  L=PC R=#1 ADD S=PC READ\n"   // 000
    "        L=MM LDIR\n"                 // 001
    "decode: DISP03 ops\n"                // 002
    "        .org 010\n"
    "ops:    JUMP one\n"                  // 010  op 0
    "        JUMP viacall\n"              // 011  op 1
    "        DISP45 grp\n"                // 012  op 2
    "        JUMP flag\n"                 // 013  op 3
    "        RETURN\n"                    // 014  op 4
    "        JUMP reload\n"               // 015  op 5
    "        JUMP spin\n"                 // 016  op 6
    "        SEQ=9\n"                     // 017  op 7
    "        JUMP 3FF\n"                  // 018  op 8
    "        JUMP always\n"               // 019  op 9
    "        JUMP stepped\n"              // 01A  op A
    "        JUMP deep\n"                 // 01B  op B
    "        JUMP constant\n"             // 01C  op C
    "        DISP45 0F0\n"                // 01D  op D: no table there
    "        .org 040\n"
    "one:    NOP\n"                       // 040
    "        JUMP fetch\n"                // 041
    "viacall: CALL sub\n"                 // 042
    "two:    JUMP fetch\n"                // 043
    "sub:    RETURN\n"                    // 044
    "flag:   L=R0 ADD\n"                  // 045
    "        BRT ZER one\n"               // 046
    "reload: L=MM LDIR\n"                 // 047
    "spin:   JUMP spin\n"                 // 048
    "always: BRT ALWAYS alw2\n"           // 049
    "        HALT\n"                      // 04A
    "alw2:   BRF ALWAYS one\n"            // 04B
    "alw3:   JUMP fetch\n"                // 04C
    "stepped: INC45\n"                    // 04D
    "        DISP45 grp\n"                // 04E
    "deep:   CALL deep\n"                 // 04F
    "constant: L=0 R=##0800 PASS S=R4\n"  // 050  SPEC's bits hold 4 (LDIR)
    "conok:  JUMP fetch\n"                // 051
    "        .org 060\n"
    "grp:    JUMP one\n"                  // 060  IR bits 4-5 = 0
    "        .org 064\n"
    "g1:     JUMP fetch\n"                // 064  1
    "        .org 068\n"
    "g2:     JUMP fetch\n"                // 068  2
    "        .org 06C\n"
    "g3:     NOP\n";                      // 06C  3, then nothing at 06D

const std::string header =
    "        .decode decode\n"
    "        .regs   R0 R1 R2 R3\n";

// Declarations that the microcode carries out as declared.
const std::string goodDeclarations =
    "        .instr ONE        = 0000 0000 0000 0000 -> one\n"
    "        .instr TWO  Rb    = 0001 00bb 0000 0000 -> two\n"
    "        .instr G1   Rb,n  = 0010 01bb nnnn 0000 -> g1\n"
    "        .instr ALW  w     = 1001 0000 0000 0000 wwww wwww wwww wwww -> alw3\n"
    "        .instr STEP       = 1010 0000 0000 0000 -> g1\n"
    "        .instr CON        = 1100 0000 0000 0000 -> conok\n";

AssemblyResult assembled(const std::string& source) { return assembleSource(source, "test.asm"); }

std::string messagesOf(const AssemblyResult& result) {
    std::string text;
    for (const std::string& error : result.errors) text += error + "\n";
    return text;
}

TEST(IsaDeclarations, DeclareTheSetWithoutChangingAWord) {
    AssemblyResult plain = assembled(microcode);
    AssemblyResult declared = assembled(header + goodDeclarations + microcode);
    ASSERT_EQ(messagesOf(declared), "");
    EXPECT_EQ(declared.image.words, plain.image.words);
    ASSERT_FALSE(plain.instructionSet);
    ASSERT_TRUE(declared.instructionSet);

    const InstructionSet& set = *declared.instructionSet;
    EXPECT_EQ(set.sourceName, "test.asm");
    EXPECT_EQ(set.decodeAddress, 0x002u);
    EXPECT_EQ(set.registers, (std::vector<std::string>{"R0", "R1", "R2", "R3"}));
    ASSERT_EQ(set.instructions.size(), 6u);
    const InstructionDecl& g1 = set.instructions[2];
    EXPECT_EQ(g1.form(), "G1 Rb,n");
    EXPECT_EQ(g1.words, 1);
    EXPECT_EQ(g1.fixedMask, 0xFC0F0000u);
    EXPECT_EQ(g1.fixedValue, 0x24000000u);
    EXPECT_EQ(g1.label, "g1");
    EXPECT_EQ(g1.labelAddress, 0x064u);
    EXPECT_EQ(g1.line, 5);
    const InstructionDecl& alw = set.instructions[3];
    EXPECT_EQ(alw.words, 2);
    EXPECT_EQ(alw.fixedMask, 0xFFFF0000u);
    ASSERT_EQ(alw.fields.size(), 1u);
    EXPECT_EQ(alw.fields[0].letter, 'w');
    EXPECT_EQ(alw.fields[0].bits.size(), 16u);
    EXPECT_EQ(alw.fields[0].bits.front(), 16);
    EXPECT_EQ(set.instructions[5].labelAddress, 0x051u);
}

// Each row adds one declaration to the good ones; the check follows the
// microcode and names where the path of the first IR value that fails went.
TEST(IsaDeclarations, DispatchThatMissesTheLabel) {
    struct Case {
        const char* declaration;
        const char* message;
    };
    const Case cases[] = {
        // The second dispatch on IR bits 4-5 goes to grp, not g1.
        {".instr G0 = 0010 0000 0000 0000 -> g1",
         "G0 with IR 2000 does not reach 'g1' (064): after the dispatch to 060 (grp), IR is loaded anew at 001 "
         "(fetch+1)"},
        // Every value the fields can give IR bits 0-7 is followed: a = 0
        // reaches g1, a = 1 the last entry.
        {".instr GA Rb,Ra = 0010 a1bb 0000 0001 -> g1",
         "GA Rb,Ra with IR 2C01 does not reach 'g1' (064): after the dispatch to 06C (g3), the microcode goes to 06D, "
         "which holds no microinstruction"},
        {".instr F = 0011 0000 0000 0000 -> one",
         "F with IR 3000 does not reach 'one' (040): after the dispatch to 013 (ops+3), the microcode branches on "
         "ZER at 046 (flag+1)"},
        {".instr R = 0100 0000 0000 0000 -> one",
         "R with IR 4000 does not reach 'one' (040): after the dispatch to 014 (ops+4), the microcode returns at "
         "014 (ops+4)"},
        {".instr L = 0101 0000 0000 0000 -> one",
         "L with IR 5000 does not reach 'one' (040): after the dispatch to 015 (ops+5), IR is loaded anew at 047 "
         "(reload)"},
        {".instr S = 0110 0000 0000 0000 -> one",
         "S with IR 6000 does not reach 'one' (040): after the dispatch to 016 (ops+6), the microcode loops at 048 "
         "(spin)"},
        {".instr U = 0111 0000 0000 0000 -> one",
         "U with IR 7000 does not reach 'one' (040): after the dispatch to 017 (ops+7), SEQ 9 at 017 (ops+7) is "
         "undefined"},
        {".instr N = 1000 0000 0000 0000 -> one",
         "N with IR 8000 does not reach 'one' (040): after the dispatch to 018 (ops+8), the microcode goes to 3FF, "
         "which holds no microinstruction"},
        {".instr D = 1011 0000 0000 0000 -> one",
         "D with IR B000 does not reach 'one' (040): after the dispatch to 01B (ops+B), the CMAR stack overflows "
         "at 04F (deep)"},
        // The entry of op D dispatches into a table that is not there.
        {".instr X = 1101 0000 0000 0000 -> one",
         "X with IR D000 does not reach 'one' (040): the dispatch leads to 0F0, which holds no microinstruction"},
        // The label is there, but the path goes elsewhere: op 0 reaches one.
        {".instr Z = 0000 1000 0000 0000 -> two",
         "Z with IR 0800 does not reach 'two' (043): after the dispatch to 010 (ops), IR is loaded anew at 001 "
         "(fetch+1)"},
    };
    for (const Case& c : cases) {
        std::string source = header + goodDeclarations + "        " + c.declaration + "\n" + microcode;
        EXPECT_EQ(messagesOf(assembled(source)), std::string("test.asm:9: ") + c.message + "\n") << c.declaration;
    }
}

// Malformed declarations, each after the good ones (line 9), or replacing
// the header's lines.
TEST(IsaDeclarations, MalformedDeclarations) {
    struct Case {
        const char* lines;
        const char* messages;
    };
    const Case cases[] = {
        {".instr ADD Rb,Ra 0000 aabb 0000 0000 -> one",
         "test.asm:9: .instr takes NAME [OPERANDS] = ENCODING -> LABEL\n"},
        {".instr ADD Rb,Ra = 0000 aabb 0000 0000 one", "test.asm:9: .instr takes NAME [OPERANDS] = ENCODING -> LABEL\n"},
        {".instr = 0000 0000 0000 0000 -> one", "test.asm:9: .instr takes NAME [OPERANDS] = ENCODING -> LABEL: the name is missing\n"},
        {".instr 2ADD = 0000 0000 0000 0000 -> one",
         "test.asm:9: instruction name '2ADD' must be letters, digits and _, beginning with a letter\n"},
        {".instr A.B = 0000 0000 0000 0000 -> one",
         "test.asm:9: instruction name 'A.B' must be letters, digits and _, beginning with a letter\n"},
        {".instr ADD Rb = 0000 00Bb 0000 0000 -> one",
         "test.asm:9: the encoding of ADD Rb may hold 0, 1 and lower-case field letters, not 'B'\n"},
        {".instr ADD = 0000 0000 0000 000 -> one", "test.asm:9: the encoding of ADD has 15 bits: 16 for one word, 32 for two\n"},
        {".instr ADD w = 0000 0000 0000 0000 wwww -> one",
         "test.asm:9: the encoding of ADD w has 20 bits: 16 for one word, 32 for two\n"},
        {".instr ADD Rb,Ra = 0000 00bb 0000 0000 -> one",
         "test.asm:9: operand field 'a' of ADD Rb,Ra has no bits in the encoding\n"},
        {".instr ADD Rb = 0000 aabb 0000 0000 -> one",
         "test.asm:9: encoding field 'a' of ADD Rb is given by no operand\n"},
        {".instr ADD Rb,Rb = 0000 00bb 0000 0000 -> one",
         "test.asm:9: field 'b' stands for two operands in 'Rb,Rb'\n"},
        {".instr LD w[[(Ra)]] = 0101 aa00 0000 0000 wwww wwww wwww wwww -> one",
         "test.asm:9: an optional part cannot hold another: 'w[[(Ra)]]'\n"},
        {".instr LD w(Ra)] = 0101 aa00 0000 0000 wwww wwww wwww wwww -> one",
         "test.asm:9: ']' without '[' in 'w(Ra)]'\n"},
        {".instr LD w[(Ra) = 0101 aa00 0000 0000 wwww wwww wwww wwww -> one",
         "test.asm:9: '[' without ']' in 'w[(Ra)'\n"},
        {".instr LD w[()] = 0101 0000 0000 0000 wwww wwww wwww wwww -> one",
         "test.asm:9: an optional part must hold an operand: 'w[()]'\n"},
        {".instr LD wRa = 0101 aa00 0000 0000 wwww wwww wwww wwww -> one",
         "test.asm:9: value 'w' in 'wRa' must be followed by a sign such as ',' or '(' or end the operands\n"},
        {".instr LD w+1 = 0101 0000 0000 0000 wwww wwww wwww wwww -> one",
         "test.asm:9: value 'w' in 'w+1' must be followed by a sign such as ',' or '(' or end the operands\n"},
        {".instr ADD = 0000 0000 0000 0000 -> one two", "test.asm:9: .instr takes NAME [OPERANDS] = ENCODING -> LABEL: one label after '->'\n"},
        {".instr ADD = 1111 0000 0000 0000 -> nowhere", "test.asm:9: ADD: undefined label 'nowhere'\n"},
        {".instr ADD = 1111 0000 0000 0000 -> 3FF", "test.asm:9: ADD: '3FF' holds no microinstruction\n"},
        // Against the others.
        {".instr TWO Rb = 0001 00bb 0000 0001 -> two", "test.asm:9: TWO Rb is already declared on line 4\n"},
        {".instr TWO2 = 0001 0010 0000 0000 -> two",
         "test.asm:9: the encoding of TWO2 overlaps TWO Rb (line 4): both take 1200\n"},
        {".instr W = 0010 01bb 0000 0000 aaaa aaaa aaaa aaaa -> g1",
         "test.asm:9: encoding field 'b' of W is given by no operand\n"},
        // Register lists.
        {".regs A B", "test.asm:9: .regs is already given on line 2\n"},
    };
    for (const Case& c : cases) {
        std::string source = header + goodDeclarations + "        " + c.lines + "\n" + microcode;
        EXPECT_EQ(messagesOf(assembled(source)), c.messages) << c.lines;
    }
}

// The directives around the declarations: where each belongs, and what a
// set needs.
TEST(IsaDeclarations, DirectivesOfTheSet) {
    struct Case {
        std::string source;
        const char* messages;
    };
    const std::string noHeader = goodDeclarations + microcode;
    const Case cases[] = {
        {".regs R0 R1\n" + noHeader,
         "test.asm:2: an instruction set needs .decode: the address where the microcode dispatches on the "
         "instruction in IR\n"},
        {".decode decode\n" + goodDeclarations + microcode,
         "test.asm:3: TWO Rb has register operands, but no .regs names the registers\n"
         "test.asm:4: G1 Rb,n has register operands, but no .regs names the registers\n"},
        {header + ".decode fetch\n" + noHeader, "test.asm:3: .decode is already given on line 1\n"},
        {".decode\n.regs R0\n" + noHeader,
         "test.asm:1: .decode takes one address: where the microcode dispatches on an instruction in IR\n"
         "test.asm:3: an instruction set needs .decode: the address where the microcode dispatches on the "
         "instruction in IR\n"},
        {".decode nowhere\n.regs R0\n" + noHeader, "test.asm:1: .decode: undefined label 'nowhere'\n"},
        {".decode 3FF\n.regs R0\n" + noHeader, "test.asm:1: .decode address 3FF holds no microinstruction\n"},
        {".regs\n", "test.asm:1: .regs takes the register names, for the codes 0, 1, 2, ... in order\n"},
        {".regs R0 1R\n", "test.asm:1: register name '1R' must be letters, digits and _, beginning with a letter\n"},
        {".regs R0 r0\n", "test.asm:1: register name 'r0' is given twice\n"},
        {header + microcode,
         "test.asm:1: .decode is given, but no .instr declares an instruction\n"
         "test.asm:2: .regs is given, but no .instr declares an instruction\n"},
        {"x: .decode fetch\n" + microcode, "test.asm:1: a label cannot stand on a directive line\n"},
        // Declarations belong in a microprogram, .isa in a program.
        {".mm\n.instr A = 0000 0000 0000 0000 -> 0\n.decode 0\n.regs R0\n",
         "test.asm:2: .instr belongs in a microprogram source\n"
         "test.asm:3: .decode belongs in a microprogram source\n"
         "test.asm:4: .regs belongs in a microprogram source\n"},
        {".isa isa.asm\n",
         "test.asm:1: .isa belongs in a main-memory source: it names the microprogram source whose instructions "
         "the program uses\n"},
        // A microprogram with errors of its own is not followed through its
        // dispatch; its own errors are reported.
        {header + goodDeclarations + "        .instr Q = 1111 0000 0000 0000 -> one\n" + microcode + "FOO\n",
         "test.asm:55: unknown item 'FOO'\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messagesOf(assembled(c.source)), c.messages) << c.source;
    }
}

// The examples' microprogram declares its instruction set, and the check
// holds for it: every declaration's codes reach their labels.
TEST(IsaDeclarations, TheExamplesMicroprogramDeclaresItsSet) {
    const std::string path = std::string(TORIX5_SOURCE_DIR) + "/examples/isa/isa.asm";
    std::string bytes;
    ASSERT_TRUE(readSourceFile(path, bytes));
    AssemblyResult result = assembleSource(bytes, "isa.asm");
    ASSERT_EQ(messagesOf(result), "");
    ASSERT_TRUE(result.instructionSet);
    EXPECT_EQ(result.instructionSet->instructions.size(), 35u);

    // A wrong label in it is found: PUSH carried out by POP's microcode.
    std::string wrong = bytes;
    const std::string pushLine = "-> push\n";
    ASSERT_NE(wrong.find(pushLine), std::string::npos);
    wrong.replace(wrong.find(pushLine), pushLine.size(), "-> pop\n");
    std::string messages = messagesOf(assembleSource(wrong, "isa.asm"));
    EXPECT_NE(messages.find("PUSH Rb with IR F800 does not reach 'pop' (03C): after the dispatch to 038 (push)"),
              std::string::npos)
        << messages;
}

}  // namespace
