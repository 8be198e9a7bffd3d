// The machine language of examples/isa: small programs in main memory run
// under the committed microprogram isa.cm, and the registers, flags and
// printer file they leave must be those that examples/isa/ISA.md describes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "tests/session.h"

namespace {

namespace fs = std::filesystem;

// What the D command's register line shows after a run.
struct Registers {
    std::string CMAR, MAR, C, PC, IR, flags, FSR, R[8];
};

Registers parseRegisterLine(const std::string& line) {
    std::istringstream in(line);
    Registers r;
    in >> r.CMAR >> r.MAR >> r.C >> r.PC >> r.IR >> r.flags >> r.FSR;
    for (std::string& value : r.R) in >> value;
    return r;
}

std::string joined(const Registers& r, int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += (i > from ? " " : "") + r.R[i];
    return text;
}

class ExampleIsa : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        fs::copy_file(fs::path(TORIX5_SOURCE_DIR) / "examples/isa/isa.cm", dir / "isa.cm");
    }

    // Loads isa.cm and the words (from address 0), runs from CMAR 000 with a
    // limit of 3000 steps, then `more` (further commands), then D R. Returns
    // the console; `registers` gets the last register line.
    std::string run(const std::vector<unsigned>& words, Registers& registers, const std::string& more = "") {
        std::string image = "MM\r\n";
        char record[16];
        for (size_t address = 0; address < words.size(); ++address) {
            std::snprintf(record, sizeof record, "%04zX  %04X\r\n", address, words[address]);
            image += record;
        }
        writeFile("p.mm", image);
        std::string console =
            runSession("L\nisa.cm\nY\nL\np.mm\nY\nR\n0\n3000\n" + more + "D\nR\n.\nE\n");
        const std::string header = "R7  \n";
        size_t at = console.rfind(header);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            registers = parseRegisterLine(console.substr(at + header.size(), console.find('\n', at + header.size())));
        return console;
    }
};

constexpr unsigned HALT = 0xF000;

// One program per row; after its HALT R0-R3 and the flags (the FSR digit:
// Z 8, N 4, C 2, V 1) must be as shown.
TEST_F(ExampleIsa, InstructionsLeaveTheDocumentedRegistersAndFlags) {
    struct Case {
        const char* what;
        std::vector<unsigned> words;
        const char* r0to3;
        const char* fsr;
    };
    const std::vector<Case> cases = {
        {"LDI, ADD Rb,Ra", {0x7000, 7, 0x7100, 5, 0x0400, HALT}, "000C 0005 0000 0000", "0"},
        {"SUB Rb,Ra below zero: N and the borrow C",
         {0x7200, 3, 0x7300, 5, 0x1E00, HALT}, "0000 0000 FFFE 0005", "6"},
        {"SUB Rb,#w to zero", {0x7100, 5, 0x9100, 5, HALT}, "0000 0000 0000 0000", "8"},
        {"ADD with a carry out", {0x7000, 0xFFFF, 0x8000, 2, HALT}, "0001 0000 0000 0000", "2"},
        {"CMP Rb,#w keeps Rb", {0x7000, 3, 0x9001, 5, HALT}, "0003 0000 0000 0000", "6"},
        {"CMP Rb,Ra equal", {0x7000, 9, 0x7100, 9, 0x1401, HALT}, "0009 0009 0000 0000", "8"},
        {"AND, OR #, XOR, then TST #",
         {0x7000, 0xF0F0, 0x7100, 0x0FF0, 0x2400, 0xB100, 0xF000, 0x7200, 0x00FF, 0x4200, 0xA001, 0x0F00, HALT},
         "00F0 FFF0 000F 0000", "8"},
        {"logic: N from the result, C and V cleared",
         {0x7000, 1, 0x9000, 2, 0xA000, 0x8000, HALT}, "8000 0000 0000 0000", "4"},
        {"XOR to zero", {0x7300, 0x1234, 0x4F00, HALT}, "0000 0000 0000 0000", "8"},
        {"ST and LD indexed and direct; LD sets Z",
         {0x7100, 2, 0x7000, 0x1234, 0x6400, 0x0100, 0x5600, 0x0100, 0x5300, 0x0102, 0x5000, 0x0103, HALT},
         "0000 0002 1234 1234", "8"},
        {"LD sets N", {0x5000, 0x0003, HALT, 0x8001}, "8001 0000 0000 0000", "4"},
        {"LDI indexed; a = 0 is no index even when R0 is not 0",
         {0x7100, 5, 0x7600, 0x10, 0x7000, 0x100, 0x7300, 7, 0x7800, 0, HALT}, "0015 0005 0015 0007", "0"},
        {"SHL and SHR by n; flags unchanged",
         {0x9001, 0, 0x7000, 1, 0xE80F, 0x7100, 0x8000, 0xED0F, 0x7200, 0x1234, 0xEA00, 0x7300, 0xF0F0, 0xEF04, HALT},
         "8000 0001 1234 0F0F", "8"},
        {"PUSH, PUSH, POP, POP: last in, first out",
         {0x7000, 1, 0x7100, 2, 0xF800, 0xF900, 0xFE00, 0xFF00, HALT}, "0001 0002 0002 0001", "0"},
        // CALL 0006; LDI R1,#1; HALT; (pad); 0006: POP R2; PUSH R2; LDI R0,#AA; RET.
        {"CALL pushes the address behind w, RET returns there",
         {0xD100, 0x0006, 0x7100, 1, HALT, 0, 0xFE00, 0xFA00, 0x7000, 0xAA, 0xF400}, "00AA 0001 0002 0000", "0"},
        {"CMP that overflows sets V and does not stop", {0x7000, 0x8000, 0x9001, 1, 0x7300, 1, HALT},
         "8000 0000 0000 0001", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registers r;
        std::string console = run(c.words, r);
        EXPECT_EQ(console.find("ERROR"), std::string::npos);
        EXPECT_EQ(console.find("OV LAMP"), std::string::npos);
        EXPECT_NE(console.find(" CPU HALT !\n"), std::string::npos);
        EXPECT_EQ(r.CMAR, "002");   // halted by HALT, at the fetch
        EXPECT_EQ(joined(r, 0, 3), c.r0to3);
        EXPECT_EQ(r.FSR, c.fsr);
        EXPECT_EQ(r.R[7], "0400");   // every push popped again
    }
}

// Every condition, with flags that make it true and flags that make it
// false. The jump goes to a LDI R3,#2; not taken, the program runs on to
// LDI R3,#1.
TEST_F(ExampleIsa, ConditionalJumpsTestTheFlagsLeftInFsr) {
    const std::vector<unsigned> zeroFlags = {0x7000, 0, 0x9001, 0};           // CMP 0,0: Z
    const std::vector<unsigned> negativeCarry = {0x7000, 1, 0x9001, 2};       // CMP 1,2: N C
    const std::vector<unsigned> overflow = {0x7000, 0x8000, 0x9001, 1};       // CMP 8000,1: V
    const std::vector<unsigned> none = {0x7000, 5, 0x9001, 1};                // CMP 5,1: nothing
    struct Case {
        unsigned jump;
        const std::vector<unsigned>* flags;
        bool taken;
    };
    const Case cases[] = {
        {0xD000, &none, true},           {0xD200, &zeroFlags, true},     {0xD200, &negativeCarry, false},
        {0xD300, &none, true},           {0xD300, &zeroFlags, false},    {0xD400, &negativeCarry, true},
        {0xD400, &zeroFlags, false},     {0xD500, &zeroFlags, true},     {0xD500, &negativeCarry, false},
        {0xD600, &negativeCarry, true},  {0xD600, &overflow, false},     {0xD700, &overflow, true},
        {0xD700, &negativeCarry, false}, {0xD800, &overflow, true},      {0xD800, &none, false},
        {0xD900, &none, true},           {0xD900, &overflow, false},
    };
    for (const Case& c : cases) {
        std::vector<unsigned> words = *c.flags;
        unsigned target = unsigned(words.size()) + 5;
        words.insert(words.end(), {c.jump, target, 0x7300, 1, HALT, 0x7300, 2, HALT});
        SCOPED_TRACE(testing::Message() << std::hex << c.jump << " after " << (*c.flags)[1] << " - "
                                        << (*c.flags)[3]);
        Registers r;
        run(words, r);
        EXPECT_EQ(r.R[3], c.taken ? "0002" : "0001");
        EXPECT_EQ(r.CMAR, "002");
    }
}

TEST_F(ExampleIsa, InAndOutMoveBytesOfTheCardReaderAndThePrinter) {
    writeFile("KOBU.CRD", "AB\r\n");
    // IN R0; IN R1; OUT R1; OUT R0; IN R2; IN R3; HALT
    Registers r;
    std::string console = run({0xE000, 0xE100, 0xE500, 0xE400, 0xE200, 0xE300, HALT}, r);
    EXPECT_EQ(console.find("ERROR"), std::string::npos);
    EXPECT_EQ(joined(r, 0, 3), "0041 0042 000D 000A");
    EXPECT_EQ(readFile("KOBU.LPT"), "BA");

    // A fifth byte is not there: the run stops with error 12 at that IN.
    console = run({0xE000, 0xE000, 0xE000, 0xE000, 0xE100, HALT}, r);
    EXPECT_NE(console.find("\nERROR 12 NO DATA ON I/O DEVICE !\n"), std::string::npos);
    EXPECT_EQ(r.PC, "0005");
}

TEST_F(ExampleIsa, OverflowLightsTheLampAndKeepsTheRegister) {
    struct Case {
        const char* what;
        std::vector<unsigned> words;
        const char* r0;
        const char* fsr;
    };
    const Case cases[] = {
        {"ADD #1 to 7FFF", {0x7000, 0x7FFF, 0x8000, 1, HALT}, "7FFF", "5"},
        {"SUB R1 = 1 from 8000", {0x7000, 0x8000, 0x7100, 1, 0x1400, HALT}, "8000", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registers r;
        std::string console = run(c.words, r);
        EXPECT_NE(console.find("\n OV LAMP ON !\n"), std::string::npos);
        EXPECT_EQ(r.R[0], c.r0);
        EXPECT_EQ(r.FSR, c.fsr);
        EXPECT_EQ(r.CMAR, "002");
        // PC is behind the failed instruction: a continued run goes on with HALT.
        EXPECT_EQ(r.PC, c.words.size() == 5 ? "0004" : "0005");
    }
}

TEST_F(ExampleIsa, StopsAndContinuedRuns) {
    // LDI R0,#1; HALT; LDI R0,#2; HALT: R with CNT goes on after the first HALT.
    Registers r;
    std::string console = run({0x7000, 1, HALT, 0x7000, 2, HALT}, r, "D\nR\n.\nR\nCNT\n3000\n");
    size_t first = console.find("D?REG\n");
    ASSERT_NE(first, std::string::npos);
    Registers afterFirst = parseRegisterLine(console.substr(console.find('\n', first + 6) + 1));
    EXPECT_EQ(afterFirst.R[0], "0001");
    EXPECT_EQ(afterFirst.PC, "0003");
    EXPECT_EQ(r.R[0], "0002");
    EXPECT_EQ(r.PC, "0006");

    // An undefined jump condition stops at CM 006, PC behind its first word.
    run({0x7100, 1, 0xDA00, 0x0000, HALT}, r);
    EXPECT_EQ(r.CMAR, "006");
    EXPECT_EQ(r.PC, "0003");
    EXPECT_EQ(r.R[1], "0001");
}

}  // namespace
