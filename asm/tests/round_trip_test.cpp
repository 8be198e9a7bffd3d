// Disassembling and assembling again gives back every word: random words,
// every code of every field, and whole images with generated labels.

#include <gtest/gtest.h>

#include <random>

#include "asm/disassembler.h"
#include "asm/micro_syntax.h"
#include "machine/word_format.h"
#include "asm/tests/asm_test_support.h"

namespace {

// One word, disassembled at `address` and assembled there again.
uint64_t roundTrip(uint64_t word, unsigned address) {
    // The disassembled word is preceded by .org at the same address. This matters because branches
    // are page-relative, so the same text at another address could assemble to a different ADRS.
    std::string source = ".org " + hexText(address, 3) + "\n" + disassembleMicroWord(word, address, {}) + "\n";
    return assembledWord(source, address);
}

TEST(AsmRoundTrip, RandomWordsInBothPages) {
    // A fixed seed makes every failure reproducible. Addresses below 0x400 reach both pages,
    // 000-1FF and 200-3FF.
    std::mt19937_64 random(0x7051A5);
    for (int i = 0; i < 20000; ++i) {
        uint64_t word = random() & 0xFFFFFFFFFF;
        unsigned address = unsigned(random() % 0x400);
        ASSERT_EQ(roundTrip(word, address), word)
            << hexText(word, 10) << " at " << hexText(address, 3) << ": "
            << disassembleMicroWord(word, address, {});
    }
}

TEST(AsmRoundTrip, EveryCodeOfEveryField) {
    std::mt19937_64 random(42);
    // Each field code is tried against five backgrounds: the idle word, all zeros, all ones and
    // two random words. This way no code depends on its neighbours being idle.
    const uint64_t backgrounds[] = {idleMicroWord(), 0x0000000000, 0xFFFFFFFFFF, random() & 0xFFFFFFFFFF,
                                    random() & 0xFFFFFFFFFF};
    for (uint64_t background : backgrounds) {
        for (int i = 0; i < fieldCount; ++i) {
            FieldId f = FieldId(i);
            for (unsigned code = 0; code <= fieldMaxCode(f); ++code) {
                // Clearing the field before placing the code keeps every other field of the
                // background unchanged.
                uint64_t word = (background & ~fieldMask(f)) | placeField(f, code);
                // The address 2A0 puts the word in the upper page, so page-relative forms are also
                // checked there.
                for (unsigned address : {0x000u, 0x1FFu, 0x2A0u}) {
                    ASSERT_EQ(roundTrip(word, address), word)
                        << layoutOf(f).name << " " << code << ": " << disassembleMicroWord(word, address, {});
                }
            }
        }
    }
}

// The bits that a SEQ form leaves unused (COND and ADRS for NEXT and
// RETURN, bit 31 for DISP03, bits 24-25 and 36-37 for DISP47) in every
// combination with every SEQ code and RBUS form.
TEST(AsmRoundTrip, SequencerFormsWithSpareBits) {
    for (unsigned seq = 0; seq < 16; ++seq) {
        for (unsigned rsrc : {0u, 10u, 11u, 15u}) {
            for (unsigned cond = 0; cond < 8; ++cond) {
                for (unsigned adrs : {0x000u, 0x100u, 0x00Cu, 0x030u, 0x1FFu, 0x155u}) {
                    // Four fields are cleared from the idle word and refilled. That gives 16 × 4 ×
                    // 8 × 6 = 3072 words, all assembled at 0x234.
                    uint64_t word = (idleMicroWord() & ~(fieldMask(FieldId::SEQ) | fieldMask(FieldId::RSRC) |
                                                         fieldMask(FieldId::COND) | fieldMask(FieldId::ADRS))) |
                                    placeField(FieldId::SEQ, seq) | placeField(FieldId::RSRC, rsrc) |
                                    placeField(FieldId::COND, cond) | placeField(FieldId::ADRS, adrs);
                    ASSERT_EQ(roundTrip(word, 0x234), word) << disassembleMicroWord(word, 0x234, {});
                }
            }
        }
    }
}

TEST(AsmRoundTrip, WholeImagesWithLabels) {
    std::mt19937_64 random(2024);
    MemoryImage cm;
    // Random addresses can repeat, and a later write replaces an earlier one, so the image holds
    // at most 600 words.
    for (int i = 0; i < 600; ++i) cm.words[unsigned(random() % 0x400)] = random() & 0xFFFFFFFFFF;
    // Words that jump, branch and dispatch to addresses the image holds.
    cm.words[0x010] = 0xFFFFF03E10;   // JUMP 210
    cm.words[0x210] = 0xFFFFF31E10;   // BRT ZER 210 (itself)
    cm.words[0x011] = 0xFFFFF61E41;   // DISP45 101
    cm.words[0x101] = 0xFFFFFF1A00;
    std::string source = disassembleImage(cm);
    AssemblyResult back = assembleSource(source, "cm.asm");
    ASSERT_TRUE(back.errors.empty()) << back.errors.front();
    EXPECT_FALSE(back.image.isMM);
    EXPECT_EQ(back.image.words, cm.words);
    // Generated labels are L plus the three-digit target address. Only held targets get one, as
    // 0x200 in the next test shows.
    EXPECT_NE(source.find("L210:"), std::string::npos);
    EXPECT_NE(source.find("JUMP L210"), std::string::npos);
    EXPECT_NE(source.find("DISP45 L101"), std::string::npos);

    MemoryImage mm;
    mm.isMM = true;
    for (int i = 0; i < 700; ++i) mm.words[unsigned(random() % 0x400)] = random() & 0xFFFF;
    AssemblyResult mmBack = assembleSource(disassembleImage(mm), "mm.asm");
    ASSERT_TRUE(mmBack.errors.empty()) << mmBack.errors.front();
    EXPECT_TRUE(mmBack.image.isMM);
    EXPECT_EQ(mmBack.image.words, mm.words);
}

TEST(AsmRoundTrip, DisassemblyText) {
    MemoryImage cm;
    cm.words = {{0x000, 0xAA1F0F1E01}, {0x001, 0xCFFFF30800}, {0x002, 0xFFFFFF1E00},
                {0x005, 0x1B3CBF1234}, {0x006, 0xFCDB63DE05}, {0x007, 0xFFFFF51F20}};
    // A .org starts each run after a gap. Labels appear only at 000 and 005, the targets of the
    // branches at 001 and 006. Comments start after padding, and the long line at 006 pushes its
    // comment further. Undefined codes at 006 come out as raw fields.
    EXPECT_EQ(disassembleImage(cm),
              ".cm\n"
              "        .org 000\n"
              "L000:   L=PC R=#001 ADD S=PC READ               ; 000 AA1F0F1E01\n"
              "        L=MM LDIR BRT ZER L000                  ; 001 CFFFF30800\n"
              "        NOP                                     ; 002 FFFFFF1E00\n"
              "        .org 005\n"
              "L005:   L=R1 R=##1234 SUB S=R2                  ; 005 1B3CBF1234\n"
              "        RSRC=12 ALUF=6 SHFT=6 SDST=13 MEMC=2 BRT 6 L005 ; 006 FCDB63DE05\n"
              "        DISP03 200 ADRS=120                     ; 007 FFFFF51F20\n");

    MemoryImage mm;
    mm.isMM = true;
    for (unsigned a = 0; a < 10; ++a) mm.words[0x100 + a] = 0xA000 + a;
    mm.words[0x3FF] = 0x0001;
    // Main memory packs eight words per line, with the comment giving the first word's address.
    // The gap before 03FF starts a four-digit .org.
    EXPECT_EQ(disassembleImage(mm),
              ".mm\n"
              "        .org 0100\n"
              "        A000 A001 A002 A003 A004 A005 A006 A007 ; 0100\n"
              "        A008 A009                               ; 0108\n"
              "        .org 03FF\n"
              "        0001                                    ; 03FF\n");
}

}  // namespace
