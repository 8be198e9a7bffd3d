// The fetch phase: the field layout of a microinstruction, the pre-decoded
// copy in decodedCM, and a CMAR outside CM.
#include <gtest/gtest.h>

#include "machine/fetch_decode.h"
#include "tests/engine_fixture.h"

namespace {

void expectFields(const MicroFields& f, const Micro& want) {
    EXPECT_EQ(f.LSRC, want.LSRC);
    EXPECT_EQ(f.RSRC, want.RSRC);
    EXPECT_EQ(f.ALUF, want.ALUF);
    EXPECT_EQ(f.SHFT, want.SHFT);
    EXPECT_EQ(f.SDST, want.SDST);
    EXPECT_EQ(f.MEMC, want.MEMC);
    EXPECT_EQ(f.SEQ, want.SEQ);
    EXPECT_EQ(f.COND, want.COND);
    EXPECT_EQ(f.SPEC, want.SPEC);
    EXPECT_EQ(f.ADRS, want.ADRS);
}

TEST_F(EngineTest, FetchDecodesTheWorkedExample) {
    const Micro example{10, 10, 0, 7, 12, 0, 15, 0, 15, 1};
    EXPECT_EQ(encode(example), 0xAA1F0F1E01ull);
    storeCM(0x123, 0xAA1F0F1E01ull);
    machine.CMAR = 0x123;
    fetchAndDecode();
    EXPECT_EQ(machine.MIR, 0xAA1F0F1E01ull);
    expectFields(machine.fields, example);
    EXPECT_EQ(machine.CMAR, 0x123);   // the fetch itself does not move on
    EXPECT_EQ(output(), "");
}

TEST_F(EngineTest, FieldsFallOnTheirBits) {
    // One field at a time holds all ones; the others stay zero.
    struct Case {
        uint64_t word;
        Micro fields;
    };
    const Case cases[] = {
        {0xF000000000ull, {15, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x0F00000000ull, {0, 15, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x00E0000000ull, {0, 0, 7, 0, 0, 0, 0, 0, 0, 0}},
        {0x001C000000ull, {0, 0, 0, 7, 0, 0, 0, 0, 0, 0}},
        {0x0003C00000ull, {0, 0, 0, 0, 15, 0, 0, 0, 0, 0}},
        {0x0000300000ull, {0, 0, 0, 0, 0, 3, 0, 0, 0, 0}},
        {0x00000F0000ull, {0, 0, 0, 0, 0, 0, 15, 0, 0, 0}},
        {0x000000E000ull, {0, 0, 0, 0, 0, 0, 0, 7, 0, 0}},
        {0x0000001E00ull, {0, 0, 0, 0, 0, 0, 0, 0, 15, 0}},
        {0x00000001FFull, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1FF}},
        {0x123456789Aull, {1, 2, 1, 5, 1, 1, 6, 3, 12, 0x09A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        storeCM(0x3FF, c.word);
        machine.CMAR = 0x3FF;
        fetchAndDecode();
        EXPECT_EQ(machine.MIR, c.word);
        expectFields(machine.fields, c.fields);
        EXPECT_EQ(encode(c.fields), c.word);
    }
}

TEST_F(EngineTest, TheWorkedExampleIncrementsPCAndStartsARead) {
    machine.PC = 0x0041;
    machine.CMAR = 0x010;
    step(0xAA1F0F1E01ull);
    EXPECT_EQ(machine.LBUS, 0x0041);
    EXPECT_EQ(machine.RBUS, 0x0001);
    EXPECT_EQ(machine.ABUS, 0x0042);
    EXPECT_EQ(machine.SBUS, 0x0042);
    EXPECT_EQ(machine.PC, 0x0042);
    EXPECT_EQ(machine.MAR, 0x0041);
    EXPECT_EQ(machine.memState, MemRead);
    EXPECT_EQ(machine.CMAR, 0x011);
    EXPECT_FALSE(machine.stopRequest);
}

TEST_F(EngineTest, AllZeroWordAddsR0ToItselfAndJumpsToZero) {
    machine.R[0] = 0x1234;
    machine.C = 0x10;
    machine.CMAR = 5;
    step(0x0000000000ull);
    expectFields(machine.fields, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(machine.ABUS, 0x2468);
    EXPECT_EQ(machine.R[0], 0x48D0);   // shifted left with fill 0
    EXPECT_EQ(machine.MAR, 0x1234);
    EXPECT_EQ(machine.memState, MemRead);
    EXPECT_EQ(machine.CMAR, 0);
    EXPECT_EQ(machine.C, 0x0F);
}

TEST_F(EngineTest, CmarOutsideCMRunsTheAllOnesWord) {
    machine.LBUS = machine.RBUS = machine.ABUS = machine.SBUS = 0x5555;
    machine.R[7] = 0x7777;
    machine.ZER = machine.CRY = 1;
    machine.C = 3;
    machine.MAR = 0x0020;
    machine.memState = MemWrite;   // a write pending from before is still completed
    machine.CMAR = 0x400;
    runOneStep();
    EXPECT_EQ(output(), errorReport(4, " OUT OF CM ADDRESS LIMIT (0-3FF) ! "));
    EXPECT_TRUE(machine.stopRequest);
    EXPECT_EQ(machine.MIR, 0xFFFFFFFFFFull);
    expectFields(machine.fields, {15, 15, 7, 7, 15, 3, 15, 7, 15, 0x1FF});
    EXPECT_EQ(machine.CMAR, 0x401);
    EXPECT_EQ(machine.LBUS, 0);
    EXPECT_EQ(machine.RBUS, 0);
    EXPECT_EQ(machine.ABUS, 0);
    EXPECT_EQ(machine.SBUS, 0);
    EXPECT_EQ(machine.MM[0x20], 0);
    EXPECT_EQ(machine.memState, MemIdle);
    EXPECT_EQ(machine.R[7], 0x7777);
    EXPECT_EQ(machine.ZER, 1);
    EXPECT_EQ(machine.CRY, 1);
    EXPECT_EQ(machine.C, 3);
}

TEST_F(EngineTest, CmarFarOutsideCMIsReportedOnce) {
    machine.CMAR = 0xFFF;
    runOneStep();
    EXPECT_EQ(machine.CMAR, 0x1000);
    runOneStep();
    EXPECT_EQ(machine.CMAR, 0x1001);
    const std::string report = errorReport(4, " OUT OF CM ADDRESS LIMIT (0-3FF) ! ");
    EXPECT_EQ(output(), report + report);
}

TEST_F(EngineTest, DecodedCopyFollowsEveryStore) {
    storeCM(0x200, 0xAA1F0F1E01ull);
    storeCM(0x200, 0x0F00000000ull);
    machine.CMAR = 0x200;
    fetchAndDecode();
    expectFields(machine.fields, {0, 15, 0, 0, 0, 0, 0, 0, 0, 0});
}

// The constant of RSRC 11 occupies COND, SPEC and ADRS. The sequencer and the
// LBUS phase run before the RBUS phase and see the bits as fields; from then
// on SPEC counts as 15.
TEST_F(EngineTest, ConstantOnRbusCancelsTheSpecialFunction) {
    struct Case {
        uint16_t constant;
        const char* what;
    };
    // SPEC bits 9 (clear T), 4 (load IR), 3 (carry-in and fill 1), 14 (halt
    // with lamp), 0 (decrement C), 6 (load C).
    const Case cases[] = {{0x1234, "T kept"}, {0x0800, "IR kept"}, {0x0600, "no carry-in"},
                          {0x1C00, "no halt"}, {0x0001, "C kept"}, {0x0C00, "C kept"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        machine.T = 1;
        machine.IR = 0x0C00;
        machine.C = 5;
        machine.R[1] = 0x8001;
        step({.LSRC = 1, .RSRC = 11, .ALUF = 0, .SHFT = 1, .SDST = 2, .SEQ = 15, .COND = unsigned(c.constant >> 13),
              .SPEC = unsigned(c.constant >> 9 & 0xF), .ADRS = unsigned(c.constant & 0x1FF)});
        EXPECT_EQ(machine.RBUS, c.constant);
        EXPECT_EQ(machine.fields.SPEC, 15);
        EXPECT_EQ(machine.ABUS, uint16_t(0x8001 + c.constant));
        EXPECT_EQ(machine.SBUS, uint16_t((0x8001 + c.constant) >> 1));   // fill 0
        EXPECT_EQ(machine.R[2], machine.SBUS);
        EXPECT_EQ(machine.T, 1);
        EXPECT_EQ(machine.IR, 0x0C00);
        EXPECT_EQ(machine.C, 5);
        EXPECT_FALSE(machine.stopRequest);
        EXPECT_EQ(output(), "");
    }
}

TEST_F(EngineTest, ConstantBitsStillSteerTheSequencerAndTheIobusLoad) {
    // 1234: COND 0 (ZER), ADRS 034. A branch on ZER takes them as fields.
    machine.ZER = 1;
    machine.CMAR = 0x210;
    step({.RSRC = 11, .SEQ = 3, .COND = 0, .SPEC = 9, .ADRS = 0x034});
    EXPECT_EQ(machine.RBUS, 0x1234);
    EXPECT_EQ(machine.CMAR, 0x234);
    // SPEC bits 5 (0A00): the LBUS phase has copied LBUS to IOBUS already.
    machine.R[3] = 0x00C3;
    step({.LSRC = 3, .RSRC = 11, .SPEC = 5, .ADRS = 0});
    EXPECT_EQ(machine.RBUS, 0x0A00);
    EXPECT_EQ(machine.IOBUS, 0x00C3);
}

}  // namespace
