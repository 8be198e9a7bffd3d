// Main-memory transfers across two steps, the store of SBUS and the special
// functions on C and the IR register fields.
#include <gtest/gtest.h>

#include "machine/transfers.h"
#include "tests/engine_fixture.h"

namespace {

// R1 holds an address, R2 a data word; these words drive LBUS from them.
const Micro readAtR1{.LSRC = 1, .MEMC = 0};
// MEMC 0 asks for a read and MEMC 1 for a write; the requesting step only loads MAR from its LBUS
// and sets memState, and the transfer itself happens in the step that follows.
const Micro writeAtR1{.LSRC = 1, .MEMC = 1};

TEST_F(EngineTest, ReadDeliversInTheNextStepOnly) {
    machine.MM[0x010] = 0xBEEF;
    machine.R[1] = 0x0010;
    step(readAtR1);
    EXPECT_EQ(machine.MAR, 0x0010);
    EXPECT_EQ(machine.memState, MemRead);
    // LSRC 12 takes MM[MAR] onto LBUS only because the step just before left memState at MemRead;
    // taking it returns memState to MemIdle.
    step({.LSRC = 12, .SDST = 3});   // LBUS := MM[MAR], passed through to R3
    EXPECT_EQ(machine.LBUS, 0xBEEF);
    EXPECT_EQ(machine.R[3], 0xBEEF);
    EXPECT_EQ(machine.memState, MemIdle);
    EXPECT_EQ(output(), "");
}

TEST_F(EngineTest, ReadTwoStepsLaterIsUndefined) {
    machine.MM[0x010] = 0xBEEF;
    machine.R[1] = 0x0010;
    step(readAtR1);
    // The idle word in between uses up the pending read, so the LSRC 12 of the third step finds
    // nothing to deliver.
    step(Micro{});
    // LBUS is set by hand to a value that shows it was left alone.
    machine.LBUS = 0x5555;
    step({.LSRC = 12, .SDST = 3});
    EXPECT_EQ(machine.LBUS, 0x5555);
    EXPECT_EQ(machine.R[3], 0x5555);   // the store still runs, with the unchanged bus
    EXPECT_EQ(output(), undefinedCodeReport);
}

TEST_F(EngineTest, WriteStoresTheLbusOfTheNextStep) {
    machine.R[1] = 0x0020;
    machine.R[2] = 0xABCD;
    step(writeAtR1);
    EXPECT_EQ(machine.MAR, 0x0020);
    EXPECT_EQ(machine.memState, MemWrite);
    EXPECT_EQ(machine.MM[0x020], 0x0000);
    // The word stored is the LBUS of this step (R2 = ABCD), not the LBUS of the requesting step
    // (R1 = 0020).
    step({.LSRC = 2});
    EXPECT_EQ(machine.MM[0x020], 0xABCD);
    EXPECT_EQ(machine.memState, MemIdle);
    EXPECT_EQ(output(), "");
}

TEST_F(EngineTest, WriteThenReadFromTheSameLbus) {
    // n+1 completes the write with its LBUS (0030), then loads MAR from it.
    machine.R[1] = 0x0020;
    machine.R[2] = 0x0030;
    machine.MM[0x030] = 0x1357;
    step(writeAtR1);
    // Within one step the pending write completes before MAR is loaded, so both use this LBUS:
    // MM[020] gets 0030 and the new read goes to 0030.
    step({.LSRC = 2, .MEMC = 0});
    EXPECT_EQ(machine.MM[0x020], 0x0030);
    EXPECT_EQ(machine.MAR, 0x0030);
    EXPECT_EQ(machine.memState, MemRead);
    step({.LSRC = 12, .SDST = 4});
    EXPECT_EQ(machine.R[4], 0x1357);
}

TEST_F(EngineTest, ChainedReadsFollowPointers) {
    // MM[010] -> 0020 -> 0030 -> 4444.
    machine.MM[0x010] = 0x0020;
    machine.MM[0x020] = 0x0030;
    machine.MM[0x030] = 0x4444;
    machine.R[1] = 0x0010;
    step(readAtR1);
    // Each of these steps takes the delivered word and, with MEMC 0, asks for a read at that same
    // word, so MAR follows 0010, 0020, 0030.
    step({.LSRC = 12, .MEMC = 0});
    EXPECT_EQ(machine.MAR, 0x0020);
    step({.LSRC = 12, .MEMC = 0});
    EXPECT_EQ(machine.MAR, 0x0030);
    step({.LSRC = 12, .SDST = 5});
    EXPECT_EQ(machine.R[5], 0x4444);
    EXPECT_EQ(machine.memState, MemIdle);
    EXPECT_EQ(output(), "");
}

TEST_F(EngineTest, WriteOutsideMMIsReportedByTheNextStep) {
    machine.R[1] = 0xFFFF;
    step(writeAtR1);
    // The range is checked only when the write completes; then error 3 is printed, memState is
    // cleared and no MM word changes.
    EXPECT_EQ(machine.MAR, 0xFFFF);   // loading it is no error
    EXPECT_EQ(output(), "");
    EXPECT_FALSE(machine.stopRequest);
    step({.LSRC = 2});
    EXPECT_EQ(output(), errorReport(3, " OUT OF MM ADDRESS LIMIT (0-3FF) ! "));
    EXPECT_EQ(machine.memState, MemIdle);
    for (uint16_t word : machine.MM) EXPECT_EQ(word, 0);
}

TEST_F(EngineTest, Memc2IsUndefined) {
    machine.MAR = 0x0123;
    machine.memState = MemIdle;
    machine.R[1] = 0x0010;
    step({.LSRC = 1, .MEMC = 2});
    EXPECT_EQ(machine.MAR, 0x0123);
    EXPECT_EQ(machine.memState, MemIdle);
    EXPECT_EQ(output(), undefinedCodeReport);
    // A pending write is completed all the same.
    machine.memState = MemWrite;
    step({.LSRC = 1, .MEMC = 2});
    EXPECT_EQ(machine.MM[0x123], 0x0010);
    EXPECT_EQ(machine.memState, MemIdle);
    EXPECT_EQ(output(), undefinedCodeReport);
}

TEST_F(EngineTest, TransfersCarryOverBetweenRuns) {
    // A request left pending by the last step of one run is completed by the
    // first step of the next, at whatever address that step stands.
    machine.R[1] = 0x0040;
    machine.R[2] = 0x2222;
    machine.CMAR = 0x100;
    step(writeAtR1);
    // Moving CMAR stands in for a new run; the pending request lives in memState and does not
    // depend on CMAR.
    machine.CMAR = 0x300;
    step({.LSRC = 2});
    EXPECT_EQ(machine.MM[0x040], 0x2222);
}

TEST_F(EngineTest, StoreSbusDestinations) {
    struct Case {
        unsigned SDST;
        uint16_t IR;
        // Worked rows: SDST 8 and 10 take the register number from the IR bits under 0C00 and 0300
        // (IR 0C00 gives R3, 0200 gives R2); SDST 9 and 11 read the same bits but give R0 for 3
        // and R2 for 1.
        int target;   // register 0-7, 8 for PC, -1 for nothing
    };
    const Case cases[] = {
        {0, 0, 0},       {6, 0, 6},       {7, 0, 7},       {8, 0x0C00, 3},  {8, 0xF3FF, 0}, {9, 0x0C00, 0},
        {9, 0x0400, 2},  {10, 0x0200, 2}, {10, 0xFCFF, 0}, {11, 0x0300, 0}, {11, 0x0100, 2}, {12, 0, 8},
        {15, 0xFFFF, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SDST " << c.SDST << " IR " << std::hex << c.IR);
        // All targets start at 1111 so that a store to the wrong place shows.
        for (uint16_t& r : machine.R) r = 0x1111;
        machine.PC = 0x1111;
        machine.IR = c.IR;
        machine.SBUS = 0xCAFE;
        machine.fields = decodeMicroWord(encode({.SDST = c.SDST}));
        storeSbus();
        for (int i = 0; i < 8; ++i) EXPECT_EQ(machine.R[i], i == c.target ? 0xCAFE : 0x1111) << "R" << i;
        EXPECT_EQ(machine.PC, c.target == 8 ? 0xCAFE : 0x1111);
    }
    EXPECT_EQ(output(), "");
}

TEST_F(EngineTest, UndefinedDestinationsStoreNothing) {
    for (unsigned destination : {13u, 14u}) {
        for (uint16_t& r : machine.R) r = 0x1111;
        machine.PC = 0x1111;
        machine.SBUS = 0xCAFE;
        machine.fields = decodeMicroWord(encode({.SDST = destination}));
        storeSbus();
        for (uint16_t r : machine.R) EXPECT_EQ(r, 0x1111);
        EXPECT_EQ(machine.PC, 0x1111);
        EXPECT_EQ(output(), undefinedCodeReport);
    }
}

TEST_F(EngineTest, CounterAndIrFieldSpecials) {
    struct Case {
        unsigned SPEC;
        uint8_t C;
        uint16_t IR, RBUS;
        uint8_t Cafter;
        uint16_t IRafter;
        uint8_t CZ;
    };
    // SPEC 0 decrements C modulo 256 (00 to FF, 80 to 7F) and SPEC 6 loads C from the low byte of
    // RBUS (12AB gives AB); SPEC 10 and 11 add one modulo 4 to the IR bits under 0C00 and 0300,
    // and SPEC 12 subtracts one under 0300 (ABCD gives AACD). In every row CZ is 1 exactly when C
    // ends at zero.
    const Case cases[] = {
        {0, 0x00, 0, 0, 0xFF, 0, 0},           {0, 0x01, 0, 0, 0x00, 0, 1},
        {0, 0x80, 0, 0, 0x7F, 0, 0},           {6, 0x00, 0, 0x12AB, 0xAB, 0, 0},
        {6, 0x05, 0, 0xFF00, 0x00, 0, 1},      {10, 0, 0x0C00, 0, 0, 0x0000, 1},
        {10, 0, 0x0400, 0, 0, 0x0800, 1},      {10, 0, 0xF3FF, 0, 0, 0xF7FF, 1},
        {11, 0, 0x0000, 0, 0, 0x0100, 1},      {11, 0, 0xFFFF, 0, 0, 0xFCFF, 1},
        {12, 0, 0x0000, 0, 0, 0x0300, 1},      {12, 0, 0xABCD, 0, 0, 0xAACD, 1},
        {12, 0, 0x0100, 0, 0, 0x0000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SPEC " << c.SPEC << std::hex << " C " << int(c.C) << " IR " << c.IR);
        machine.C = c.C;
        machine.IR = c.IR;
        machine.R[1] = c.RBUS;
        // CMAR is reset so every case runs its word at the same CM address.
        machine.CMAR = 0;
        step({.RSRC = 1, .SPEC = c.SPEC});
        EXPECT_EQ(machine.C, c.Cafter);
        EXPECT_EQ(machine.IR, c.IRafter);
        EXPECT_EQ(machine.CZ, c.CZ);
    }
    EXPECT_EQ(output(), "");
}

}  // namespace
