// The shifter with its fill bit, the IR load of SPEC 4 and loadFsr.
#include <gtest/gtest.h>

#include "machine/shifter.h"
#include "tests/engine_fixture.h"

namespace {

TEST_F(EngineTest, ShifterFunctionsAndFlags) {
    struct Case {
        unsigned SHFT, SPEC;
        uint8_t CRY, OVR;   // before
        uint16_t ABUS, SBUS;
        uint8_t CRYafter, OVRafter;
    };
    const Case cases[] = {
        // 0: left, fill into bit 15; CRY := ABUS bit 0.
        {0, 15, 0, 1, 0x8001, 0x0002, 1, 1},
        {0, 3, 0, 0, 0x8001, 0x0003, 1, 0},
        {0, 2, 1, 0, 0x0001, 0x0003, 0, 0},   // fill is CRY as it stands before the shift
        {0, 2, 0, 0, 0x4000, 0x8000, 0, 0},
        {0, 0, 1, 0, 0x0001, 0x0002, 0, 0},   // any other SPEC: fill 0
        // 1: right, fill into bit 0; CRY := ABUS bit 15.
        {1, 3, 0, 1, 0x8001, 0xC000, 1, 1},
        {1, 15, 0, 0, 0x8001, 0x4000, 1, 0},
        {1, 2, 1, 0, 0x0002, 0x8001, 0, 0},
        {1, 4, 1, 0, 0xFFFE, 0x7FFF, 0, 0},
        // 2: left; OVR := the sign changed.
        {2, 15, 1, 0, 0x4000, 0x8000, 0, 1},
        {2, 15, 0, 1, 0x2000, 0x4000, 0, 0},
        {2, 15, 0, 0, 0x8000, 0x0000, 1, 1},
        {2, 15, 0, 1, 0xC000, 0x8000, 1, 0},
        {2, 3, 0, 0, 0x4000, 0x8001, 0, 1},
        // 3: right keeping bit 0; the fill is not used.
        {3, 15, 1, 1, 0x8002, 0xC001, 0, 1},
        {3, 15, 0, 0, 0x0003, 0x0001, 1, 0},
        {3, 3, 0, 0, 0x0002, 0x0001, 0, 0},
        // 4: bits 0-7 := copies of bit 8; CRY := bit 8.
        {4, 15, 0, 1, 0x1280, 0xFF80, 1, 1},
        {4, 15, 1, 0, 0x7F7F, 0x007F, 0, 0},
        {4, 3, 0, 0, 0xFF00, 0x0000, 0, 0},
        // 5: bytes swapped; 7: unchanged. No flags.
        {5, 15, 1, 0, 0x12AB, 0xAB12, 1, 0},
        {5, 3, 0, 1, 0x12AB, 0xAB12, 0, 1},
        {7, 3, 1, 1, 0x8001, 0x8001, 1, 1},
        {7, 2, 0, 0, 0x8001, 0x8001, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SHFT " << c.SHFT << " SPEC " << c.SPEC << " CRY " << int(c.CRY)
                                        << std::hex << " ABUS " << c.ABUS);
        machine.fields = decodeMicroWord(encode({.SHFT = c.SHFT, .SPEC = c.SPEC}));
        machine.CRY = c.CRY;
        machine.OVR = c.OVR;
        machine.ZER = machine.NEG = 1;
        machine.ABUS = c.ABUS;
        shiftOperate();
        EXPECT_EQ(machine.SBUS, c.SBUS);
        EXPECT_EQ(machine.CRY, c.CRYafter);
        EXPECT_EQ(machine.OVR, c.OVRafter);
        EXPECT_EQ(machine.ZER, 1);
        EXPECT_EQ(machine.NEG, 1);
        EXPECT_EQ(machine.ABUS, c.ABUS);
    }
    EXPECT_EQ(output(), "");
}

TEST_F(EngineTest, UndefinedShiftLeavesSbusButIrIsStillLoaded) {
    machine.fields = decodeMicroWord(encode({.SHFT = 6, .SPEC = 4}));
    machine.ABUS = 0x1234;
    machine.SBUS = 0x5555;
    machine.LBUS = 0x0C00;
    machine.CRY = 1;
    machine.OVR = 0;
    shiftOperate();
    EXPECT_EQ(machine.SBUS, 0x5555);
    EXPECT_EQ(machine.CRY, 1);
    EXPECT_EQ(machine.OVR, 0);
    EXPECT_EQ(machine.IR, 0x0C00);
    EXPECT_EQ(output(), undefinedCodeReport);
}

TEST_F(EngineTest, LoadFsrPacksTheFourFlags) {
    struct Case {
        uint8_t ZER, NEG, CRY, OVR;
        uint16_t FSR;
    };
    const Case cases[] = {{1, 0, 1, 0, 0x000A}, {0, 0, 0, 0, 0x0000}, {1, 1, 1, 1, 0x000F},
                          {0, 1, 0, 1, 0x0005}, {0, 0, 0, 1, 0x0001}, {1, 0, 0, 0, 0x0008}};
    for (const Case& c : cases) {
        machine.FSR = 0xFFFF;
        machine.ZER = c.ZER;
        machine.NEG = c.NEG;
        machine.CRY = c.CRY;
        machine.OVR = c.OVR;
        loadFsr();
        EXPECT_EQ(machine.FSR, c.FSR);
    }
}

TEST_F(EngineTest, ShiftFillIsTheCarryJustLeftByTheAlu) {
    // FFFF + 0001 with CRY 0 and SPEC 2: the ADD adds 0 and sets CRY; the
    // shift fills with that 1, then takes bit 0 (0) into CRY.
    machine.R[1] = 0xFFFF;
    machine.CRY = 0;
    step({.LSRC = 1, .RSRC = 10, .ALUF = 0, .SHFT = 0, .SDST = 2, .SPEC = 2, .ADRS = 1});
    EXPECT_EQ(machine.ABUS, 0x0000);
    EXPECT_EQ(machine.SBUS, 0x0001);
    EXPECT_EQ(machine.R[2], 0x0001);
    EXPECT_EQ(machine.CRY, 0);
    EXPECT_EQ(machine.ZER, 1);
}

TEST_F(EngineTest, IrLoadedByTheShifterPhaseSelectsTheStoreRegister) {
    // SPEC 4 with SDST 8: the new IR 0C00 (bits 4-5 = 3) selects R3.
    machine.R[1] = 0x0C00;
    step({.LSRC = 1, .RSRC = 15, .ALUF = 7, .SHFT = 7, .SDST = 8, .SPEC = 4});
    EXPECT_EQ(machine.IR, 0x0C00);
    EXPECT_EQ(machine.R[3], 0x0C00);
    EXPECT_EQ(machine.R[0], 0x0000);
    // ALUF 5 still uses the old IR: 1000 subtracts although A000 (AND) is loaded.
    machine.IR = 0x1000;
    machine.R[1] = 0xA000;
    machine.R[2] = 0x0001;
    step({.LSRC = 1, .RSRC = 2, .ALUF = 5, .SDST = 4, .SPEC = 4});
    EXPECT_EQ(machine.IR, 0xA000);
    EXPECT_EQ(machine.R[4], 0x9FFF);
}

}  // namespace
