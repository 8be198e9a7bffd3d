// Source lines and the words they assemble to, checked against words worked
// out by hand from the field layout (bit 0 = most significant bit).

#include <gtest/gtest.h>

#include "asm/micro_syntax.h"
#include "asm/tests/asm_test_support.h"
#include "machine/step_plan.h"
#include "machine/targets.h"

namespace {

struct SourceCase {
    const char* source;
    unsigned address;
    uint64_t word;
};

const SourceCase microCases[] = {
    // The worked example: PC + 1 into PC, MAR := old PC with a read request.
    {"L=PC R=#1 ADD S=PC READ", 0, 0xAA1F0F1E01},
    {"  l = pc   r=#001  add  s = pc, read ; comment", 0, 0xAA1F0F1E01},
    {"NOP", 0, 0xFFFFFF1E00},
    {"L=0 R=0 PASS NOSHIFT S=NONE NOMEM NEXT NOSPEC", 0, 0xFFFFFF1E00},
    {"L=R0 R=R0 ADD SHL S=R0 READ JUMP 0 DECC", 0, 0x0000000000},
    {"L=R(IR67+1) R=R(IR45) XOR SWAP S=R(IR67) WRITE IOEXEC", 0, 0x98969F0E00},
    {"L=IOBUS R=R(IR45+1) ALUIR SEXT S=R(IR45+1) LDIO", 0, 0xB9B27F0A00},
    {"L=FSR R=R7 AND ASR S=R(IR67+1) INC45", 0, 0xE74EFF1400},
    {"L=IR R=0 OR ASL S=NONE DECC", 0, 0xDF6BFF0000},
    {"L=R3 SHR S=R5 ONEIN", 0, 0x3FE57F0600},
    // 16-bit constant over COND, SPEC and ADRS.
    {"R=##1234", 0, 0xFBFFFF1234},
    // Every field raw, undefined codes included.
    {"LSRC=12 RSRC=13 ALUF=6 SHFT=6 SDST=14 MEMC=2 SEQ=14 COND=6 SPEC=0 ADRS=1FF", 0, 0xCDDBAEC1FF},
    // The constant and the jump share ADRS; they agree.
    {"R=#5 JUMP 5", 0, 0xFAFFF01E05},
    // Jumps and calls: COND carries the address bits above ADRS.
    {"JUMP 205", 0, 0xFFFFF03E05},
    {"CALL 3FF", 0, 0xFFFFF13FFF},
    {"JUMP FFF", 0, 0xFFFFF0FFFF},
    {"RETURN", 0, 0xFFFFF21E00},
    // Branches: page-relative ADRS.
    {".org 2A0\nBRT ZER 210", 0x2A0, 0xFFFFF31E10},
    {"BRF ALWAYS 1FF", 0, 0xFFFFF4FFFF},
    {"BRF0 C0 3", 0, 0xFFFFF8BE03},
    {"BRT 6 3", 0, 0xFFFFF3DE03},
    // Dispatch bases: the address of the entry for an IR field of 0.
    {"DISP03 200", 0, 0xFFFFF51E20},
    {"DISP45 101", 0, 0xFFFFF61E41},
    {"DISP47 101", 0, 0xFFFFF71E41},
    {"DISP45 FF3", 0, 0xFFFFF63FFF},
    {"DISP47 FC3", 0, 0xFFFFF73FF3},
    // Unused dispatch bits stay writable: SEQ 5 ignores bit 31, SEQ 7 bits 36-37.
    {"DISP03 200 ADRS=120", 0, 0xFFFFF51F20},
    {"DISP47 101 ADRS=04D COND=2", 0, 0xFFFFF75E4D},
};

TEST(AsmSource, MicroinstructionTable) {
    for (const SourceCase& c : microCases) {
        EXPECT_EQ(assembledWord(c.source, c.address), c.word) << c.source;
    }
}

// The dispatch forms, decoded with the engine's own formulas, reach the
// entries their base names.
TEST(AsmSource, DispatchBasesReachTheirEntries) {
    struct DispatchCase {
        const char* item;
        unsigned irField;   // IR bits 0-3, 4-5 or 4-7
        unsigned entry;
    };
    const DispatchCase cases[] = {
        {"DISP03 200", 3, 0x203}, {"DISP45 101", 2, 0x109}, {"DISP47 101", 0xA, 0x129},
        {"DISP45 803", 3, 0x80F}, {"DISP47 3C2", 0xF, 0x3FE}, {"DISP03 FF0", 0xF, 0xFFF},
    };
    for (const DispatchCase& c : cases) {
        uint64_t word = assembledWord(c.item, 0);
        MicroFields f = decodeMicroWord(word);
        // The IR whose dispatch field (bits 0-3, 4-5 or 4-7) is c.irField.
        const uint16_t ir = uint16_t(f.SEQ == 5 ? c.irField << 12 : f.SEQ == 6 ? c.irField << 10 : c.irField << 8);
        const unsigned entry = dispatchAddress(f.SEQ, f.COND, f.ADRS, ir);
        EXPECT_EQ(entry, c.entry) << c.item;
    }
}

// Every named code of every field lands in its field, decoded by the
// engine's decoder, with all other fields idle.
TEST(AsmSource, EveryNamedCodeLandsInItsField) {
    for (int i = 0; i < fieldCount; ++i) {
        FieldId f = FieldId(i);
        for (unsigned code = 0; code <= fieldMaxCode(f); ++code) {
            const char* name = codeName(f, code);
            std::string item;
            if (f == FieldId::LSRC && name) item = std::string("L=") + name;
            else if (f == FieldId::RSRC && name) item = std::string("R=") + name;
            else if (f == FieldId::SDST && name) item = std::string("S=") + name;
            else if (f == FieldId::SEQ || f == FieldId::COND || f == FieldId::ADRS || !name) continue;
            else item = name;
            uint64_t word = assembledWord(item, 0);
            uint64_t expected = (idleMicroWord() & ~fieldMask(f)) | placeField(f, code);
            EXPECT_EQ(word, expected) << item;
        }
    }
    const char* conditions[] = {"ZER", "NEG", "CRY", "OVR", "T", "C0", "6", "ALWAYS"};
    for (unsigned cond = 0; cond < 8; ++cond) {
        MicroFields f = decodeMicroWord(assembledWord(std::string("BRT ") + conditions[cond] + " 10", 0));
        EXPECT_EQ(f.SEQ, 3);
        EXPECT_EQ(f.COND, cond) << conditions[cond];
        EXPECT_EQ(f.ADRS, 0x10);
    }
}

TEST(AsmSource, LabelsResolveForJumpsBranchesCallsAndDispatch) {
    const char* source =
        ".cm\n"
        "        .org 000\n"
        "start:  JUMP high          ; absolute: COND 1, ADRS 010\n"
        "        CALL sub\n"
        "loop:   BRF ZER loop\n"
        "        DISP45 table+1\n"
        "        BRT ALWAYS done\n"
        "done:   R=#done RETURN\n"
        "        .org 100\n"
        "sub:    RETURN\n"
        "        .org 140\n"
        "table:\n"
        "        .org 210\n"
        "high:   BRF0 T Start_2\n"
        "Start_2: JUMP start\n";
    AssemblyResult result = assembleSource(source, "labels.asm");
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    const auto& w = result.image.words;
    EXPECT_EQ(w.at(0x000), 0xFFFFF03E10u);   // JUMP 210
    EXPECT_EQ(w.at(0x001), 0xFFFFF11F00u);   // CALL 100
    EXPECT_EQ(w.at(0x002), 0xFFFFF41E02u);   // BRF ZER 002
    EXPECT_EQ(w.at(0x003), 0xFFFFF61E51u);   // DISP45 141: ADRS (14 << 2) + 1
    EXPECT_EQ(w.at(0x004), 0xFFFFF3FE05u);   // BRT ALWAYS 005
    EXPECT_EQ(w.at(0x005), 0xFAFFF21E05u);   // R=#005 RETURN
    EXPECT_EQ(w.at(0x100), 0xFFFFF21E00u);   // RETURN
    EXPECT_EQ(w.at(0x210), 0xFFFFF89E11u);   // BRF0 T 211 (page 200: ADRS 011)
    EXPECT_EQ(w.at(0x211), 0xFFFFF01E00u);   // JUMP 000
    EXPECT_EQ(w.size(), 9u);                 // labels alone place no word
}

TEST(AsmSource, MainMemorySource) {
    const char* source =
        ".MM\n"
        "; a program image\n"
        "        .org 10\n"
        "start:  EC00 ED01, start\n"
        "        table+2 table-start\n"
        "table:  ffff 0\n"
        "        .org 3FF\n"
        "last:   last\n";
    AssemblyResult result = assembleSource(source, "prog.mm");
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_TRUE(result.image.isMM);
    const std::map<unsigned, uint64_t> expected = {
        {0x10, 0xEC00}, {0x11, 0xED01}, {0x12, 0x0010}, {0x13, 0x0017}, {0x14, 0x0005},
        {0x15, 0xFFFF}, {0x16, 0x0000}, {0x3FF, 0x03FF}};
    EXPECT_EQ(result.image.words, expected);
}

TEST(AsmSource, SourceWithoutDirectiveIsMicroprogram) {
    AssemblyResult result = assembleSource("; nothing but a comment\n\nHALT\n", "x.asm");
    ASSERT_TRUE(result.errors.empty());
    EXPECT_FALSE(result.image.isMM);
    EXPECT_EQ(result.image.words.at(0), 0xFFFFFF1A00u);
    AssemblyResult empty = assembleSource("", "empty.asm");
    EXPECT_TRUE(empty.errors.empty());
    EXPECT_TRUE(empty.image.words.empty());
}

}  // namespace
