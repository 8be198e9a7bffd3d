// The LBUS and RBUS sources and the ALU with its flags and carry-in.
#include <gtest/gtest.h>

#include "machine/buses_alu.h"
#include "tests/engine_fixture.h"

namespace {

// Distinct contents for every source.
void loadSources() {
    // Each register gets a distinct multiple of 0x1110, from R0 0x1110 through R7 0x8880, so any
    // expected LBUS or RBUS value names exactly one source; MM[0x010] feeds the memory-source
    // test.
    MachineState& m = machine;
    for (int i = 0; i < 8; ++i) m.R[i] = uint16_t(0x1110 * (i + 1));
    m.PC = 0xA0A0;
    m.IOBUS = 0xB0B0;
    m.FSR = 0x000E;
    m.MM[0x010] = 0xC0C0;
}

// LSRC 0-7 take R0-R7 directly, 8 and 9 index a register by an IR field, 10 gives PC, 11 IOBUS, 13
// IR, 14 FSR and 15 a constant zero; LSRC 12 is exercised separately because it needs a pending
// read.
TEST_F(EngineTest, LbusSources) {
    struct Case {
        unsigned LSRC;
        uint16_t IR;
        uint16_t LBUS;
    };
    // LSRC 8 takes IR bits 6-7 counted from the most significant bit, so IR 0x0300 holds 3 there
    // and selects R3; for LSRC 9 the same field 0 selects R1 and 2 selects R3.
    const Case cases[] = {
        {0, 0, 0x1110},      {3, 0, 0x4440},      {7, 0, 0x8880},
        {8, 0x0000, 0x1110}, {8, 0x0300, 0x4440}, {8, 0xFCFF, 0x1110},   // IR bits 6-7 select
        {9, 0x0000, 0x2220}, {9, 0x0200, 0x4440}, {9, 0x0300, 0x1110},   // pair partner; 3 -> R0
        {10, 0, 0xA0A0},     {11, 0, 0xB0B0},     {13, 0x1234, 0x1234},
        {14, 0, 0x000E},     {15, 0, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "LSRC " << c.LSRC << " IR " << std::hex << c.IR);
        loadSources();
        machine.IR = c.IR;
        // LBUS starts at 0x5555, a value no source holds, so a source that failed to drive the bus
        // shows up as a mismatch.
        machine.LBUS = 0x5555;
        machine.fields = decodeMicroWord(encode({.LSRC = c.LSRC}));
        driveLbus();
        EXPECT_EQ(machine.LBUS, c.LBUS);
        EXPECT_EQ(machine.IOBUS, 0xB0B0);   // only SPEC 5 loads it
    }
    // None of these sources writes an error report.
    EXPECT_EQ(output(), "");
}

// RSRC matches LSRC for the registers but uses IR bits 4-5 for codes 8 and 9; RSRC 10 zero-extends
// the 9-bit ADRS field, and 15 drives zero whatever ADRS holds.
TEST_F(EngineTest, RbusSources) {
    struct Case {
        unsigned RSRC;
        uint16_t IR;
        unsigned ADRS;
        uint16_t RBUS;
    };
    // For RSRC 8, IR 0x0C00 holds 3 in bits 4-5 and selects R3, while 0x0400 holds 1 and selects
    // R1; for RSRC 9, field 2 selects R3.
    const Case cases[] = {
        {0, 0, 0, 0x1110},      {5, 0, 0, 0x6660},      {7, 0, 0, 0x8880},
        {8, 0x0C00, 0, 0x4440}, {8, 0x0400, 0, 0x2220}, {8, 0xF3FF, 0, 0x1110},   // IR bits 4-5 select
        {9, 0x0C00, 0, 0x1110}, {9, 0x0800, 0, 0x4440},                           // pair partner
        {10, 0, 0x1FF, 0x01FF}, {10, 0, 0x000, 0x0000}, {15, 0, 0x1FF, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "RSRC " << c.RSRC << " IR " << std::hex << c.IR);
        loadSources();
        machine.IR = c.IR;
        machine.RBUS = 0x5555;
        machine.fields = decodeMicroWord(encode({.RSRC = c.RSRC, .ADRS = c.ADRS}));
        driveRbus();
        EXPECT_EQ(machine.RBUS, c.RBUS);
    }
    EXPECT_EQ(output(), "");
}

// COND 0 (3 bits), SPEC 9 (4 bits) and ADRS 0x034 (9 bits) concatenate to 000 1001 000110100,
// which is 0x1234 on RBUS; after driving, COND and ADRS keep their values but SPEC reads 15,
// cancelling the special function.
TEST_F(EngineTest, RbusConstantTakesMirBits24To39) {
    machine.MIR = encode({.RSRC = 11, .COND = 0, .SPEC = 9, .ADRS = 0x034});
    machine.fields = decodeMicroWord(machine.MIR);
    driveRbus();
    EXPECT_EQ(machine.RBUS, 0x1234);
    EXPECT_EQ(machine.fields.SPEC, 15);
    EXPECT_EQ(machine.fields.COND, 0);
    EXPECT_EQ(machine.fields.ADRS, 0x034);
}

// RSRC 12-14 are undefined, so each one leaves RBUS as it was and writes one undefined-code
// report; because every pass expects exactly one report, output() returns only the text written
// since its previous call.
TEST_F(EngineTest, UndefinedRbusSourcesLeaveRbus) {
    for (unsigned source : {12u, 13u, 14u}) {
        machine.RBUS = 0x5555;
        machine.fields = decodeMicroWord(encode({.RSRC = source}));
        driveRbus();
        EXPECT_EQ(machine.RBUS, 0x5555);
        EXPECT_EQ(output(), undefinedCodeReport);
    }
}

TEST_F(EngineTest, LbusFromMemoryNeedsAPendingRead) {
    loadSources();
    machine.MAR = 0x010;
    machine.LBUS = 0x5555;
    machine.fields = decodeMicroWord(encode({.LSRC = 12}));
    // MemRead marks a read started in an earlier step; only in that state may LSRC 12 put MM[MAR]
    // on LBUS.
    machine.memState = MemRead;
    driveLbus();
    EXPECT_EQ(machine.LBUS, 0xC0C0);
    EXPECT_EQ(output(), "");

    machine.LBUS = 0x5555;
    // With no read pending, whether idle or writing, the memory source counts as an undefined
    // code, and LBUS keeps 0x5555.
    for (MemState state : {MemIdle, MemWrite}) {
        machine.memState = state;
        driveLbus();
        EXPECT_EQ(machine.LBUS, 0x5555);
        EXPECT_EQ(output(), undefinedCodeReport);
    }

    machine.memState = MemRead;
    // An address beyond 0x3FF gives error 3 instead of a read, even though the read is pending.
    for (uint16_t address : {uint16_t(0x400), uint16_t(0xFFFF)}) {
        machine.MAR = address;
        driveLbus();
        EXPECT_EQ(machine.LBUS, 0x5555);
        EXPECT_EQ(output(), errorReport(3, " OUT OF MM ADDRESS LIMIT (0-3FF) ! "));
    }
    // 0x3FF is the highest address that still reads normally.
    machine.MAR = 0x3FF;
    machine.MM[0x3FF] = 0x0FFF;
    driveLbus();
    EXPECT_EQ(machine.LBUS, 0x0FFF);
}

// SPEC 5 copies into IOBUS whatever LBUS holds once the source step is done, and it does so inside
// driveLbus itself.
TEST_F(EngineTest, Spec5CopiesLbusToIobus) {
    loadSources();
    machine.fields = decodeMicroWord(encode({.LSRC = 15, .SPEC = 5}));
    driveLbus();
    EXPECT_EQ(machine.IOBUS, 0);   // LSRC 15 clears it
    machine.fields = decodeMicroWord(encode({.LSRC = 2, .SPEC = 5}));
    driveLbus();
    EXPECT_EQ(machine.IOBUS, 0x3330);
    // A failed memory source leaves LBUS, and IOBUS takes that unchanged value.
    machine.memState = MemIdle;
    machine.fields = decodeMicroWord(encode({.LSRC = 12, .SPEC = 5}));
    machine.LBUS = 0x4321;
    driveLbus();
    EXPECT_EQ(machine.IOBUS, 0x4321);
    EXPECT_EQ(output(), undefinedCodeReport);
}

// The four condition flags are grouped so that one EXPECT_EQ compares them all; the defaulted ==
// compares them field by field.
struct Flags {
    uint8_t ZER, NEG, CRY, OVR;
    bool operator==(const Flags&) const = default;
};

Flags currentFlags() { return {machine.ZER, machine.NEG, machine.CRY, machine.OVR}; }

void setFlags(const Flags& f) {
    machine.ZER = f.ZER;
    machine.NEG = f.NEG;
    machine.CRY = f.CRY;
    machine.OVR = f.OVR;
}

// Prints the flags as Z, N, C and O digits for traces and failure messages; int() stops uint8_t
// values from printing as characters.
std::ostream& operator<<(std::ostream& out, const Flags& f) {
    return out << "Z" << int(f.ZER) << " N" << int(f.NEG) << " C" << int(f.CRY) << " O" << int(f.OVR);
}

// ALUF selects the function and SPEC the carry-in; SPEC 15 adds no carry-in, so it is used for the
// plain cases.
TEST_F(EngineTest, AluFunctionsAndFlags) {
    struct Case {
        unsigned ALUF, SPEC;
        uint16_t LBUS, RBUS;
        Flags before;
        uint16_t ABUS;
        Flags after;
    };
    const Flags zero{0, 0, 0, 0}, ones{1, 1, 1, 1};
    // For example, 0x7FFF + 0x0001 = 0x8000 sets NEG and OVR, because two positive operands give a
    // negative result, without setting CRY. Likewise 0x7FFF - 0xFFFF = 0x8000 sets CRY for the
    // borrow and OVR because a positive minus a negative turned negative. With SPEC 2 and CRY 0,
    // SUB gives 5 - 3 - 1 = 1.
    const Case cases[] = {
        // ADD: ZER, NEG, CRY, OVR from the result.
        {0, 15, 0x7FFF, 0x0001, zero, 0x8000, {0, 1, 0, 1}},
        {0, 15, 0xFFFF, 0x0001, zero, 0x0000, {1, 0, 1, 0}},
        {0, 15, 0x8000, 0x8000, zero, 0x0000, {1, 0, 1, 1}},
        {0, 15, 0x1234, 0x4321, ones, 0x5555, {0, 0, 0, 0}},
        {0, 15, 0xFFFF, 0xFFFF, zero, 0xFFFE, {0, 1, 1, 0}},
        // Carry-in: SPEC 3 adds 1, SPEC 2 adds CRY, any other code 0.
        {0, 3, 0x0005, 0x0003, zero, 0x0009, {0, 0, 0, 0}},
        {0, 2, 0x0005, 0x0003, {0, 0, 1, 0}, 0x0009, {0, 0, 0, 0}},
        {0, 2, 0x0005, 0x0003, zero, 0x0008, {0, 0, 0, 0}},
        {0, 0, 0x0005, 0x0003, {0, 0, 1, 0}, 0x0008, {0, 0, 0, 0}},
        {0, 3, 0xFFFF, 0x0000, zero, 0x0000, {1, 0, 1, 0}},
        {0, 3, 0x7FFF, 0x0000, zero, 0x8000, {0, 1, 0, 1}},
        // SUB: CRY is the borrow out of bit 0.
        {1, 15, 0x0000, 0x0001, zero, 0xFFFF, {0, 1, 1, 0}},
        {1, 15, 0x8000, 0x0001, zero, 0x7FFF, {0, 0, 0, 1}},
        {1, 15, 0xFFFF, 0x0001, zero, 0xFFFE, {0, 1, 0, 0}},
        {1, 15, 0x1234, 0x1234, ones, 0x0000, {1, 0, 0, 0}},
        {1, 15, 0x7FFF, 0xFFFF, zero, 0x8000, {0, 1, 1, 1}},
        // Borrow-in: SPEC 2 subtracts 1 - CRY, SPEC 3 subtracts 1.
        {1, 2, 0x0005, 0x0003, zero, 0x0001, {0, 0, 0, 0}},
        {1, 2, 0x0005, 0x0003, {0, 0, 1, 0}, 0x0002, {0, 0, 0, 0}},
        {1, 3, 0x0005, 0x0003, zero, 0x0001, {0, 0, 0, 0}},
        {1, 3, 0x0000, 0x0000, zero, 0xFFFF, {0, 1, 1, 0}},
        {1, 2, 0x0003, 0x0003, zero, 0xFFFF, {0, 1, 1, 0}},
        {1, 3, 0x8000, 0x0000, zero, 0x7FFF, {0, 0, 0, 1}},
        // Logic: only ZER changes.
        {2, 15, 0xF0F0, 0x0F0F, {0, 1, 1, 1}, 0x0000, {1, 1, 1, 1}},
        {2, 3, 0xF0F0, 0xFF00, ones, 0xF000, {0, 1, 1, 1}},
        {3, 15, 0x1200, 0x0034, ones, 0x1234, {0, 1, 1, 1}},
        {3, 15, 0x0000, 0x0000, zero, 0x0000, {1, 0, 0, 0}},
        {4, 15, 0xFFFF, 0xFFFF, {0, 1, 0, 1}, 0x0000, {1, 1, 0, 1}},
        {4, 2, 0xFF00, 0x0FF0, {1, 0, 1, 0}, 0xF0F0, {0, 0, 1, 0}},
        // 7: OR, no flag changes at all.
        {7, 15, 0x0000, 0x0000, zero, 0x0000, zero},
        {7, 15, 0x1200, 0x0034, ones, 0x1234, ones},
        {7, 3, 0xFFFF, 0x0000, zero, 0xFFFF, zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ALUF " << c.ALUF << " SPEC " << c.SPEC << std::hex << " L " << c.LBUS
                                        << " R " << c.RBUS << " " << c.before);
        machine.fields = decodeMicroWord(encode({.ALUF = c.ALUF, .SPEC = c.SPEC}));
        machine.LBUS = c.LBUS;
        machine.RBUS = c.RBUS;
        // The starting flags differ from case to case and are often all ones, so both a flag the
        // function must clear and a flag it must leave alone are visible.
        setFlags(c.before);
        aluOperate();
        EXPECT_EQ(machine.ABUS, c.ABUS);
        EXPECT_EQ(currentFlags(), c.after);
    }
    EXPECT_EQ(output(), "");
}

// ALUF 5 reads a 3-bit function from IR bits 1-3, counted from the most significant bit, and
// writes it back into fields.ALUF. For example, IR 0x9000 holds 001 there and runs SUB, giving 5 -
// 3 = 2; bit 0, the 8 in 0x8FFF, is ignored.
TEST_F(EngineTest, Aluf5TakesItsFunctionFromIrBits1To3) {
    struct Case {
        uint16_t IR;
        unsigned function;
        uint16_t ABUS;
        Flags after;
    };
    // LBUS 0005, RBUS 0003, flags all 1 before.
    const Case cases[] = {
        {0x0000, 0, 0x0008, {0, 0, 0, 0}}, {0x8FFF, 0, 0x0008, {0, 0, 0, 0}},
        {0x1000, 1, 0x0002, {0, 0, 0, 0}}, {0x9000, 1, 0x0002, {0, 0, 0, 0}},
        {0xA000, 2, 0x0001, {0, 1, 1, 1}}, {0x3000, 3, 0x0007, {0, 1, 1, 1}},
        {0x4000, 4, 0x0006, {0, 1, 1, 1}}, {0x7000, 7, 0x0007, {1, 1, 1, 1}},
        {0xF000, 7, 0x0007, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "IR " << std::hex << c.IR);
        machine.IR = c.IR;
        machine.fields = decodeMicroWord(encode({.ALUF = 5}));
        machine.LBUS = 0x0005;
        machine.RBUS = 0x0003;
        // All flags start set, so the logic functions show only ZER cleared, and function 7 shows
        // no change at all.
        setFlags({1, 1, 1, 1});
        aluOperate();
        EXPECT_EQ(machine.fields.ALUF, c.function);
        EXPECT_EQ(machine.ABUS, c.ABUS);
        EXPECT_EQ(currentFlags(), c.after);
    }
    EXPECT_EQ(output(), "");
}

// ALUF 6, and ALUF 5 with IR selecting 5 or 6, leave ABUS and every flag untouched and report an
// undefined code; 0x5000 and 0xD000 hold 101 in those bits, while 0x6000 and 0xE123 hold 110.
TEST_F(EngineTest, UndefinedAluFunctionsLeaveAbusAndFlags) {
    struct Case {
        unsigned ALUF;
        uint16_t IR;
    };
    const Case cases[] = {{6, 0x0000}, {5, 0x5000}, {5, 0x6000}, {5, 0xD000}, {5, 0xE123}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ALUF " << c.ALUF << " IR " << std::hex << c.IR);
        machine.IR = c.IR;
        machine.fields = decodeMicroWord(encode({.ALUF = c.ALUF}));
        machine.LBUS = 0x0005;
        machine.RBUS = 0x0003;
        machine.ABUS = 0x5555;
        setFlags({1, 0, 1, 0});
        aluOperate();
        EXPECT_EQ(machine.ABUS, 0x5555);
        EXPECT_EQ(currentFlags(), (Flags{1, 0, 1, 0}));
        EXPECT_EQ(output(), undefinedCodeReport);
    }
}

}  // namespace
