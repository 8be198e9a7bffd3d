// The kind of step each CM word gets when it is stored, and the straight
// path of the plain kinds: a step taken that way must leave the machine
// exactly as the nine phases looking at every field would.
#include <cstring>
#include <random>

#include "tests/engine_fixture.h"

namespace {

TEST_F(EngineTest, StoredWordsGetTheirStepKind) {
    using enum PlainSequence;
    struct Case {
        Micro fields;
        uint8_t kind;
        const char* what;
    };
    const Case cases[] = {
        {{.LSRC = 3, .RSRC = 1, .ALUF = 0, .SDST = 3}, plainKind(StepPlainAdd, Next, false), "R3 + R1 to R3"},
        {{.LSRC = 1, .RSRC = 10, .ALUF = 1, .SDST = 1, .ADRS = 1}, plainKind(StepPlainSub, Next, false),
         "R1 - ADRS to R1"},
        {{.LSRC = 10, .RSRC = 2, .ALUF = 2, .SDST = 12}, plainKind(StepPlainAnd, Next, false), "PC and R2 to PC"},
        {{.LSRC = 13, .RSRC = 15, .ALUF = 3}, plainKind(StepPlainOr, Next, false), "IR or zero"},
        {{.LSRC = 14, .RSRC = 7, .ALUF = 4, .SDST = 0}, plainKind(StepPlainXor, Next, false), "FSR xor R7"},
        {{}, plainKind(StepPlainPass, Next, false), "the idle word"},
        {{.LSRC = 3, .RSRC = 1, .ALUF = 0, .SDST = 3, .SEQ = 3, .ADRS = 0x40}, plainKind(StepPlainAdd, Branch, false),
         "an add that branches"},
        {{.ALUF = 1, .SEQ = 4, .COND = 5}, plainKind(StepPlainSub, Branch, false), "a sub that skips on C = 0"},
        {{.SEQ = 8, .COND = 7}, plainKind(StepPlainPass, Branch, false), "a restart on always"},
        {{.LSRC = 2, .MEMC = 0, .SEQ = 3, .COND = 2}, plainKind(StepPlainPass, Any, false),
         "a branch with a read request: the sequencer and the request look at their fields"},
        {{.ALUF = 1, .SEQ = 0, .ADRS = 0x12}, plainKind(StepPlainSub, Any, false), "a sub that jumps"},
        {{.ALUF = 2, .SEQ = 1}, plainKind(StepPlainAnd, Any, false), "an and that calls"},
        {{.ALUF = 3, .SEQ = 2}, plainKind(StepPlainOr, Any, false), "an or that returns"},
        {{.ALUF = 4, .SEQ = 9}, plainKind(StepPlainXor, Any, false), "undefined SEQ: the sequencer reports it"},
        {{.SEQ = 3, .COND = 6}, plainKind(StepPlainPass, Any, false),
         "a branch on the undefined COND: the sequencer reports it"},
        {{.SEQ = 1, .COND = 6}, plainKind(StepPlainPass, Any, false),
         "a call with COND 6, which it takes as an address"},
        {{.ALUF = 5}, StepPhases, "ALU function from IR"},
        {{.ALUF = 6}, StepPhases, "undefined ALU function"},
        {{.LSRC = 1, .MEMC = 0}, plainKind(StepPlainPass, NextRead, false), "read request"},
        {{.LSRC = 2, .ALUF = 0, .MEMC = 1}, plainKind(StepPlainAdd, NextWrite, false), "write request"},
        {{.LSRC = 2, .MEMC = 1, .SEQ = 0}, plainKind(StepPlainPass, Any, false), "write request and a jump"},
        {{.MEMC = 2}, plainKind(StepPlainPass, Any, false), "undefined memory control: phase 5 reports it"},
        {{.LSRC = 12}, plainKind(StepPlainPass, Next, true), "LBUS from memory"},
        {{.LSRC = 12, .RSRC = 1, .ALUF = 0, .SDST = 2, .MEMC = 0}, plainKind(StepPlainAdd, NextRead, true),
         "memory + R1 to R2, with the next read request"},
        {{.LSRC = 12, .ALUF = 4, .SEQ = 4, .COND = 1, .ADRS = 0x30}, plainKind(StepPlainXor, Branch, true),
         "memory xor zero, and a skip"},
        {{.LSRC = 12, .SPEC = 5}, StepPhases, "memory to LBUS and IOBUS"},
        {{.LSRC = 12, .SHFT = 1}, StepPhases, "memory shifted right"},
        {{.LSRC = 12, .ALUF = 5}, StepPhases, "memory, ALU function from IR"},
        {{.LSRC = 11, .SPEC = 5}, StepPhases, "IOBUS load from IOBUS"},
        {{.LSRC = 8}, StepPhases, "LBUS by IR"},
        {{.RSRC = 9}, StepPhases, "RBUS by IR"},
        {withConstant({.ALUF = 0}, 0x1234), StepPhases, "constant on RBUS"},
        {{.SHFT = 0}, StepPhases, "shift left"},
        {{.SDST = 10}, StepPhases, "SBUS by IR"},
        {{.SDST = 13}, StepPhases, "undefined destination"},
        {{.SPEC = 2}, StepPhases, "carry-in from CRY"},
        {{.SPEC = 5}, StepPhases, "IOBUS load"},
        {{.SPEC = 13}, StepPhases, "halt"},
        {{.SPEC = 0}, StepPhases, "decrement C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeCM(0x155, encode(c.fields));
        EXPECT_EQ(machine.stepKindCM[0x155], c.kind);
    }
    // A word stored over another takes its kind.
    storeCM(0x155, encode({.ALUF = 0}));
    storeCM(0x155, encode({.ALUF = 0, .SPEC = 3}));
    EXPECT_EQ(machine.stepKindCM[0x155], StepPhases);
    storeCM(0x155, encode({.ALUF = 0, .SEQ = 5}));
    EXPECT_EQ(machine.stepKindCM[0x155], plainKind(StepPlainAdd, PlainSequence::Any, false));
}

// Random words and random machine states: one step through
// executeMicroinstructionAt and, from the same state, through executePhases
// must give the same bytes of machine state and the same console output.
TEST_F(EngineTest, EveryStepKindEndsAsTheNinePhasesDo) {
    static MachineState before;
    static MachineState byKind;
    std::mt19937_64 random(20261215);
    auto pick = [&](uint64_t n) { return unsigned(random() % n); };
    // Half the words keep to the fields of the plain kinds, so that every
    // one of them is taken many times (many of those go on to the next
    // address or branch, with and without a memory request); the rest are
    // any word at all.
    const unsigned plainLbus[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15};
    const unsigned plainRbus[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 15};
    const unsigned plainSdst[] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 15};
    const unsigned plainAlu[] = {0, 1, 2, 3, 4, 7};
    const unsigned memoryControls[] = {3, 3, 0, 1, 2};   // nothing, read, write, undefined
    int plainSteps = 0;
    // The next word, a branch (SEQ 3, 4, 8) or any SEQ, a third each.
    auto pickSequence = [&] {
        const unsigned branches[] = {3, 4, 8};
        switch (pick(3)) {
            case 0: return 15u;
            case 1: return branches[pick(3)];
            default: return pick(16);
        }
    };
    int stepsBySequence[5] = {};   // plain steps by their PlainSequence
    int plainMemorySteps = 0;
    for (int i = 0; i < 4000; ++i) {
        uint64_t word;
        if (i % 2 == 0) {
            word = encode({.LSRC = plainLbus[pick(14)], .RSRC = plainRbus[pick(10)], .ALUF = plainAlu[pick(6)],
                           .SHFT = 7, .SDST = plainSdst[pick(10)], .MEMC = memoryControls[pick(5)],
                           .SEQ = pickSequence(), .COND = pick(8),
                           .SPEC = 15, .ADRS = pick(0x200)});
        } else {
            word = random() & cmWordMask;
        }
        for (unsigned n = 0; n < 8; ++n) machine.R[n] = uint16_t(random());
        machine.PC = uint16_t(random());
        machine.IR = uint16_t(random());
        machine.FSR = uint16_t(random());
        machine.IOBUS = uint16_t(random());
        machine.MAR = uint16_t(pick(0x500));   // now and then outside MM
        machine.C = uint8_t(random());
        machine.ZER = uint8_t(pick(2));
        machine.NEG = uint8_t(pick(2));
        machine.CRY = uint8_t(pick(2));
        machine.OVR = uint8_t(pick(2));
        machine.T = uint8_t(pick(2));
        machine.memState = MemState(pick(3));
        // Now and then a device transfer pending too (with no device file
        // open, it reports its error).
        machine.ioState = pick(8) == 0 ? IoState(1 + pick(2)) : IoIdle;
        machine.cmarStackDepth = int(pick(cmarStackLimit + 1));
        for (int k = 0; k < machine.cmarStackDepth; ++k) machine.cmarStack[k] = int32_t(pick(0x400));
        for (int k = 0; k < 8; ++k) machine.MM[pick(memoryWords)] = uint16_t(random());
        machine.stopRequest = false;
        machine.CMAR = int32_t(pick(memoryWords));
        storeCM(machine.CMAR, word);
        if (machine.stepKindCM[machine.CMAR] != StepPhases) {
            ++plainSteps;
            const MicroFields& fields = machine.decodedCM[machine.CMAR];
            ++stepsBySequence[size_t(plainSequenceOf(fields))];
            plainMemorySteps += fields.LSRC == LsrcMemory;
        }

        std::memcpy(&before, &machine, sizeof machine);
        const uint64_t next = executeMicroinstructionAt(cmarAddress());
        const std::string kindOutput = output();
        std::memcpy(&byKind, &machine, sizeof machine);
        // The address the step gives is the CMAR it leaves, for the run loops.
        ASSERT_EQ(next, uint64_t(uint32_t(byKind.CMAR))) << std::hex << "word " << word;
        std::memcpy(&machine, &before, sizeof machine);
        executePhases();
        const std::string phasesOutput = output();
        ASSERT_EQ(kindOutput, phasesOutput) << std::hex << "word " << word;
        ASSERT_EQ(std::memcmp(&byKind, &machine, sizeof machine), 0) << std::hex << "word " << word;
    }
    EXPECT_GE(plainSteps, 2000);   // every word of the plain half was taken the plain way
    for (int sequence = 0; sequence < 5; ++sequence) EXPECT_GE(stepsBySequence[sequence], 50) << sequence;
    EXPECT_GE(plainMemorySteps, 100);
}

}  // namespace

namespace {

// The fast path trusts decodedCM and stepKindCM to be what CM decodes to.
// Every command that writes CM (Load, Change, Initialize) must keep them so;
// a write to CM that bypasses storeCM shows in the check.
TEST_F(EngineFileTest, TheDecodedCopiesOfCMStayInStepWithIt) {
    EXPECT_TRUE(decodedCopiesInStep());   // after the Initialize of the set-up
    writeFile("prog.cm", "CM\n000  AA1F0F1E01\n3FF  0123456789\n155  FFFFFFFFFF\n");
    runSession("L\nprog.cm\nY\nC\nCM\n010\n123456789A\n.\n.\nE\n");
    EXPECT_EQ(machine.CM[0x000], 0xAA1F0F1E01u);
    EXPECT_EQ(machine.CM[0x010], 0x123456789Au);
    EXPECT_EQ(machine.CM[0x155], 0xFFFFFFFFFFu);
    EXPECT_TRUE(decodedCopiesInStep());

    machine.CM[0x020] = 0xAA1F0F1E01;   // past storeCM
    EXPECT_FALSE(decodedCopiesInStep());
    storeCM(0x020, 0xAA1F0F1E01);
    EXPECT_TRUE(decodedCopiesInStep());
    clearCM();
    EXPECT_TRUE(decodedCopiesInStep());
}

}  // namespace
