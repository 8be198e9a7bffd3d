// The whole step: phase order, the special functions and halts, the CZ
// update, several errors in one step, and small microprograms run to a halt.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine_fixture.h"

namespace {

const std::string lampText = "\n OV LAMP ON !\n";

TEST_F(EngineTest, HaltWithLampWritesItsLineAndStops) {
    machine.CMAR = 0x010;
    step({.SPEC = 14});
    EXPECT_EQ(output(), lampText);
    EXPECT_TRUE(machine.stopRequest);
    EXPECT_EQ(machine.CMAR, 0x011);   // the halt leaves CMAR to the sequencer
    // A pending console line is ended first.
    machine.stopRequest = false;
    consoleWrite("     123(0)");
    step({.SPEC = 14});
    EXPECT_EQ(output(), "     123(0)" + lampText);
}

TEST_F(EngineTest, HaltWritesNothing) {
    machine.CMAR = 0x010;
    step({.SEQ = 0, .SPEC = 13, .ADRS = 0x040});
    EXPECT_EQ(output(), "");
    EXPECT_TRUE(machine.stopRequest);
    EXPECT_EQ(machine.CMAR, 0x040);
}

TEST_F(EngineTest, TestFlagAndFsrSpecials) {
    step({.SPEC = 8});
    EXPECT_EQ(machine.T, 1);
    step({.SPEC = 8});
    EXPECT_EQ(machine.T, 1);
    step({.SPEC = 9});
    EXPECT_EQ(machine.T, 0);
    // FSR takes the flags as the ALU and shifter of the same step left them:
    // 8000 + 8000 gives ZER 1, CRY 1, OVR 1; the left shift of 0000 takes CRY to 0.
    machine.R[1] = 0x8000;
    machine.FSR = 0xFFF0;
    step({.LSRC = 1, .RSRC = 1, .ALUF = 0, .SHFT = 0, .SPEC = 1});
    EXPECT_EQ(machine.FSR, 0x0009);
    EXPECT_FALSE(machine.stopRequest);
}

TEST_F(EngineTest, EveryStepRecomputesCZ) {
    struct Case {
        uint8_t C, CZ;
        unsigned SPEC;
        uint8_t Cafter, CZafter;
    };
    const Case cases[] = {
        {0x00, 0, 15, 0x00, 1}, {0x05, 1, 15, 0x05, 0}, {0x01, 0, 0, 0x00, 1},
        {0x00, 1, 0, 0xFF, 0},  {0x00, 0, 13, 0x00, 1}, {0x07, 1, 6, 0x00, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "C " << int(c.C) << " SPEC " << c.SPEC);
        machine.C = c.C;
        machine.CZ = c.CZ;
        machine.CMAR = 0;
        step({.SPEC = c.SPEC});   // RBUS 0 for SPEC 6
        EXPECT_EQ(machine.C, c.Cafter);
        EXPECT_EQ(machine.CZ, c.CZafter);
    }
}

TEST_F(EngineTest, TwoUndefinedCodesStillStoreSbus) {
    // RSRC 12 and SHFT 6: error 1 twice; SBUS keeps its value and is stored.
    machine.SBUS = 0x0BAD;
    machine.RBUS = 0x0001;
    machine.R[1] = 0x0100;
    step({.LSRC = 1, .RSRC = 12, .ALUF = 0, .SHFT = 6, .SDST = 5});
    EXPECT_EQ(output(), undefinedCodeReport + undefinedCodeReport);
    EXPECT_EQ(machine.ABUS, 0x0101);
    EXPECT_EQ(machine.SBUS, 0x0BAD);
    EXPECT_EQ(machine.R[5], 0x0BAD);
    EXPECT_EQ(machine.CMAR, 1);
}

TEST_F(EngineTest, ErrorsOfOneStepComeInPhaseOrder) {
    // Sequencer, LBUS, RBUS, pending write, MEMC, ALU, shifter, store, and
    // the lamp of SPEC 14 last.
    machine.memState = MemWrite;
    machine.MAR = 0x0400;
    machine.CMAR = 0x123;
    machine.LBUS = 0x1111;
    machine.RBUS = 0x2222;
    machine.ABUS = 0x3333;
    machine.SBUS = 0x4444;
    for (uint16_t& r : machine.R) r = 0x5555;
    machine.PC = 0x6666;
    step({.LSRC = 12, .RSRC = 13, .ALUF = 6, .SHFT = 6, .SDST = 14, .MEMC = 2, .SEQ = 9, .SPEC = 14});
    const std::string mmReport = errorReport(3, " OUT OF MM ADDRESS LIMIT (0-3FF) ! ");
    const std::string& e1 = undefinedCodeReport;
    EXPECT_EQ(output(), e1 + e1 + e1 + mmReport + e1 + e1 + e1 + e1 + lampText);
    EXPECT_EQ(machine.CMAR, 0x123);
    EXPECT_EQ(machine.LBUS, 0x1111);
    EXPECT_EQ(machine.RBUS, 0x2222);
    EXPECT_EQ(machine.ABUS, 0x3333);
    EXPECT_EQ(machine.SBUS, 0x4444);
    for (uint16_t r : machine.R) EXPECT_EQ(r, 0x5555);
    EXPECT_EQ(machine.PC, 0x6666);
    EXPECT_EQ(machine.MAR, 0x0400);
    EXPECT_EQ(machine.memState, MemIdle);
    for (uint16_t word : machine.MM) EXPECT_EQ(word, 0);
}

TEST_F(EngineFileTest, FetchMemoryAndDeviceErrorsInOneStep) {
    writeFile("KOBU.CRD", "");
    machine.IR = 0xEC00;
    step({.SPEC = 7});
    EXPECT_EQ(output(), "");
    // Out-of-range fetch (4), then the pending write (3), then the input (12).
    machine.memState = MemWrite;
    machine.MAR = 0xFFFF;
    machine.CMAR = 0x400;
    runOneStep();
    EXPECT_EQ(output(), errorReport(4, " OUT OF CM ADDRESS LIMIT (0-3FF) ! ") +
                            errorReport(3, " OUT OF MM ADDRESS LIMIT (0-3FF) ! ") +
                            errorReport(12, " NO DATA ON I/O DEVICE !"));
    EXPECT_EQ(machine.CMAR, 0x401);
    // A store error in phase 8 comes before an I/O error in phase 9.
    machine.CMAR = 0;
    machine.IR = 0xEE00;
    step({.SDST = 13, .SPEC = 7});
    EXPECT_EQ(output(), undefinedCodeReport + errorReport(8, " UNDEFINED I/O INSTRUCTION ON IR !"));
}

// Runs from CMAR 0 until a halt or an error, at most `limit` steps.
int runToHalt(int limit) {
    machine.CMAR = 0;
    machine.stopRequest = false;
    int steps = 0;
    while (!machine.stopRequest && steps < limit) {
        runOneStep();
        ++steps;
    }
    return steps;
}

TEST_F(EngineTest, MultiplyByRepeatedAddition) {
    // R2 := R0 x R1 (R1 below 100), counting C down from R1.
    storeCM(0x000, encode({.RSRC = 1, .SPEC = 6}));                          // C := R1
    storeCM(0x001, encode({.ALUF = 7, .SDST = 2}));                          // R2 := 0
    storeCM(0x002, encode({.SEQ = 3, .COND = 5, .ADRS = 0x006}));           // C = 0: done
    storeCM(0x003, encode({.LSRC = 2, .RSRC = 0, .ALUF = 0, .SDST = 2}));   // R2 += R0
    storeCM(0x004, encode({.SPEC = 0}));                                     // C -= 1
    storeCM(0x005, encode({.SEQ = 0, .ADRS = 0x002}));
    storeCM(0x006, encode({.SPEC = 13}));
    machine.R[0] = 123;
    machine.R[1] = 45;
    EXPECT_EQ(runToHalt(1000), 2 + 45 * 4 + 2);
    EXPECT_EQ(machine.R[2], 123 * 45);
    EXPECT_EQ(machine.C, 0);
    EXPECT_EQ(machine.CZ, 1);
    EXPECT_EQ(machine.CMAR, 0x007);
    EXPECT_EQ(output(), "");
}

TEST_F(EngineTest, SubroutineSumsAnArrayInMemory) {
    // Sums MM[100..104] into R3 through a subroutine that reads MM[R1++].
    const uint16_t data[] = {0x0001, 0x0010, 0x0100, 0x1000, 0xF000};
    for (int i = 0; i < 5; ++i) machine.MM[0x100 + i] = data[i];
    storeCM(0x000, encode({.RSRC = 10, .ALUF = 7, .SDST = 1, .ADRS = 0x100}));   // R1 := 100
    storeCM(0x001, encode({.RSRC = 10, .SPEC = 6, .ADRS = 5}));                 // C := 5
    storeCM(0x002, encode({.SEQ = 1, .COND = 1, .ADRS = 0x000}));               // call 200
    storeCM(0x003, encode({.LSRC = 3, .RSRC = 4, .ALUF = 0, .SDST = 3, .SPEC = 0}));
    storeCM(0x004, encode({.SEQ = 4, .COND = 5, .ADRS = 0x002}));               // loop while C != 0
    storeCM(0x005, encode({.LSRC = 15, .RSRC = 3, .SPEC = 1}));                 // FSR := flags
    storeCM(0x006, encode({.SPEC = 13}));
    storeCM(0x200, encode({.LSRC = 1, .RSRC = 10, .ALUF = 0, .SDST = 1, .MEMC = 0, .ADRS = 1}));
    storeCM(0x201, encode({.LSRC = 12, .SDST = 4, .SEQ = 2}));                  // R4 := MM; return
    EXPECT_EQ(runToHalt(1000), 2 + 5 * 5 + 2);
    EXPECT_EQ(machine.R[3], 0x0111);   // 1111 + F000 wraps
    EXPECT_EQ(machine.R[1], 0x105);
    EXPECT_EQ(machine.cmarStackDepth, 0);
    EXPECT_EQ(machine.CRY, 1);         // from the last ADD
    EXPECT_EQ(machine.FSR, 0x0002);
    EXPECT_EQ(output(), "");
}

TEST_F(EngineFileTest, CopyCardToPrinter) {
    // Copies the card data to the printer byte by byte until the reader
    // reports the end of the data.
    writeFile("KOBU.CRD", "HELLO\r\n");
    storeCM(0x000, encode(withConstant({.ALUF = 7, .SDST = 0}, 0xEC00)));   // R0 := EC00
    storeCM(0x001, encode(withConstant({.ALUF = 7, .SDST = 1}, 0xED01)));   // R1 := ED01
    storeCM(0x002, encode({.LSRC = 0, .SPEC = 4}));                          // IR := R0
    storeCM(0x003, encode({.SPEC = 7}));                                     // start input
    storeCM(0x004, encode(Micro{}));                                         // byte to IOBUS
    storeCM(0x005, encode({.LSRC = 1, .SPEC = 4}));                          // IR := R1
    storeCM(0x006, encode({.SPEC = 7}));                                     // start output
    storeCM(0x007, encode({.SEQ = 0, .ADRS = 0x002}));                       // byte printed
    EXPECT_EQ(runToHalt(1000), 2 + 6 * 7 + 3);
    EXPECT_EQ(output(), errorReport(12, " NO DATA ON I/O DEVICE !"));
    EXPECT_EQ(machine.CMAR, 0x005);
    EXPECT_EQ(machine.IOBUS, 0x000A);
    EXPECT_EQ(machine.C, 0);   // the constants' SPEC bits (6) did not load C
    flushPrinterFile();
    EXPECT_EQ(readFile("KOBU.LPT"), "HELLO\r\n");
}

}  // namespace
