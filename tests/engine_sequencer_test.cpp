// The sequencer: every SEQ form with the page rule, the conditions, the three
// dispatches, and the 8-level CMAR stack.
#include <gtest/gtest.h>

#include "machine/sequencer.h"
#include "tests/engine_fixture.h"

namespace {

struct SequencerCase {
    const char* what;
    int32_t CMAR;
    unsigned SEQ, COND, ADRS;
    uint16_t IR;
    int32_t next;
};

// Runs nextAddress for one case with all flags clear, T clear and C = 1.
void runSequencer(const SequencerCase& c) {
    machine.ZER = machine.NEG = machine.CRY = machine.OVR = machine.T = 0;
    machine.C = 1;
    machine.CMAR = c.CMAR;
    machine.IR = c.IR;
    machine.fields = decodeMicroWord(encode({.SEQ = c.SEQ, .COND = c.COND, .ADRS = c.ADRS}));
    nextAddress();
}

TEST_F(EngineTest, JumpsBranchesAndDispatches) {
    const SequencerCase cases[] = {
        {"next", 0x010, 15, 0, 0x1FF, 0, 0x011},
        {"next off the end of CM", 0x3FF, 15, 7, 0, 0, 0x400},
        {"jump COND 0", 0x300, 0, 0, 0x005, 0, 0x005},
        {"jump COND 1", 0x010, 0, 1, 0x005, 0, 0x205},
        {"jump COND 2 leaves CM", 0x010, 0, 2, 0x005, 0, 0x405},
        {"jump COND 7", 0x010, 0, 7, 0x1FF, 0, 0xFFF},
        {"branch always, low page", 0x1F0, 3, 7, 0x010, 0, 0x010},
        {"branch always, high page", 0x2A0, 3, 7, 0x010, 0, 0x210},
        {"branch not taken", 0x2A0, 3, 0, 0x010, 0, 0x2A1},
        {"skip always", 0x2A0, 4, 7, 0x010, 0, 0x2A1},
        {"skip not taken", 0x2A0, 4, 0, 0x010, 0, 0x210},
        {"skip not taken, low page", 0x0A0, 4, 1, 0x1F0, 0, 0x1F0},
        {"restart always", 0x2A0, 8, 7, 0x010, 0, 0x000},
        {"restart not taken", 0x2A0, 8, 2, 0x010, 0, 0x210},
        {"dispatch on op code", 0x005, 5, 0, 0x020, 0x3000, 0x203},
        {"dispatch on op code, top entry", 0x005, 5, 0, 0x03F, 0xFFFF, 0x3FF},
        {"dispatch ignores ADRS bit 31", 0x005, 5, 0, 0x120, 0x3000, 0x203},
        {"dispatch on IR bits 4-5", 0x005, 6, 0, 0x041, 0x0800, 0x109},
        {"dispatch on IR bits 4-5, bit 26 set", 0x005, 6, 1, 0x041, 0x0800, 0x909},
        {"dispatch on IR bits 4-5, other bits", 0x005, 6, 6, 0x1FF, 0xF3FF, 0x7F3},
        {"dispatch on IR bits 4-7", 0x005, 7, 0, 0x041, 0x0A00, 0x129},
        {"dispatch on IR bits 4-7 skips ADRS bits 36-37", 0x005, 7, 0, 0x04D, 0x0A00, 0x129},
        {"dispatch on IR bits 4-7, bit 26 set", 0x005, 7, 3, 0x1FF, 0x0F00, 0xFFF},
    };
    for (const SequencerCase& c : cases) {
        SCOPED_TRACE(c.what);
        runSequencer(c);
        EXPECT_EQ(machine.CMAR, c.next);
    }
    EXPECT_EQ(output(), "");
}

TEST_F(EngineTest, ConditionsTestTheirFlag) {
    struct Case {
        unsigned COND;
        uint8_t* flag;
    };
    const Case cases[] = {{0, &machine.ZER}, {1, &machine.NEG}, {2, &machine.CRY}, {3, &machine.OVR},
                          {4, &machine.T}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.COND);
        machine.ZER = machine.NEG = machine.CRY = machine.OVR = machine.T = 1;
        machine.CZ = 1;
        *c.flag = 0;
        machine.fields = decodeMicroWord(encode({.COND = c.COND}));
        EXPECT_FALSE(testCondition());
        machine.ZER = machine.NEG = machine.CRY = machine.OVR = machine.T = 0;
        *c.flag = 1;
        EXPECT_TRUE(testCondition());
    }
    machine.fields = decodeMicroWord(encode({.COND = 7}));
    EXPECT_TRUE(testCondition());
    EXPECT_EQ(output(), "");
}

TEST_F(EngineTest, Cond5TestsTheCounterNotCZ) {
    // Right after Initialize: C = 0 with CZ = 0.
    EXPECT_EQ(machine.C, 0);
    EXPECT_EQ(machine.CZ, 0);
    machine.CMAR = 0x020;
    machine.fields = decodeMicroWord(encode({.SEQ = 3, .COND = 5, .ADRS = 0x040}));
    nextAddress();
    EXPECT_EQ(machine.CMAR, 0x040);
    machine.C = 1;
    machine.CZ = 1;
    machine.CMAR = 0x020;
    nextAddress();
    EXPECT_EQ(machine.CMAR, 0x021);
}

TEST_F(EngineTest, Cond6IsUndefinedAndCountsAsFalse) {
    const SequencerCase cases[] = {
        {"branch", 0x2A0, 3, 6, 0x010, 0, 0x2A1},
        {"skip", 0x2A0, 4, 6, 0x010, 0, 0x210},
        {"restart", 0x2A0, 8, 6, 0x010, 0, 0x210},
    };
    for (const SequencerCase& c : cases) {
        SCOPED_TRACE(c.what);
        runSequencer(c);
        EXPECT_EQ(machine.CMAR, c.next);
        EXPECT_EQ(output(), undefinedCodeReport);
    }
    // A jump reads COND as address bits, not as a condition.
    runSequencer({"jump", 0x010, 0, 6, 0x005, 0, 0xC05});
    EXPECT_EQ(output(), "");
}

TEST_F(EngineTest, UndefinedSequencerCodesKeepCmar) {
    for (unsigned seq = 9; seq <= 14; ++seq) {
        SCOPED_TRACE(seq);
        machine.stopRequest = false;
        runSequencer({"", 0x123, seq, 7, 0x010, 0, 0});
        EXPECT_EQ(machine.CMAR, 0x123);
        EXPECT_TRUE(machine.stopRequest);
        EXPECT_EQ(output(), undefinedCodeReport);
    }
}

TEST_F(EngineTest, EightNestedCallsThenOverflowAndUnderflow) {
    // Call k (k = 1-8) stands at 0x10 * k and calls 0x10 * (k + 1).
    for (int k = 1; k <= 8; ++k) {
        machine.CMAR = 0x10 * k;
        machine.fields = decodeMicroWord(encode({.SEQ = 1, .COND = 0, .ADRS = unsigned(0x10 * (k + 1))}));
        nextAddress();
        EXPECT_EQ(machine.CMAR, 0x10 * (k + 1));
        EXPECT_EQ(machine.cmarStackDepth, k);
    }
    EXPECT_EQ(output(), "");
    EXPECT_FALSE(machine.stopRequest);

    // The ninth call is refused but still jumps; COND 1 lands in the high page.
    machine.CMAR = 0x090;
    machine.fields = decodeMicroWord(encode({.SEQ = 1, .COND = 1, .ADRS = 0x0A0}));
    nextAddress();
    EXPECT_EQ(machine.CMAR, 0x2A0);
    EXPECT_EQ(machine.cmarStackDepth, 8);
    EXPECT_TRUE(machine.stopRequest);
    EXPECT_EQ(output(), errorReport(14, " CMAR STACK OVERFLOW (STACK DEPTH IS 8 LEVEL)"));

    // Eight returns lead back through every return address, innermost first.
    machine.fields = decodeMicroWord(encode({.SEQ = 2}));
    for (int k = 8; k >= 1; --k) {
        nextAddress();
        EXPECT_EQ(machine.CMAR, 0x10 * k + 1);
        EXPECT_EQ(machine.cmarStackDepth, k - 1);
    }
    EXPECT_EQ(output(), "");

    // A ninth return: error 2 and CMAR stays at the returning microinstruction.
    machine.CMAR = 0x055;
    nextAddress();
    EXPECT_EQ(machine.CMAR, 0x055);
    EXPECT_EQ(machine.cmarStackDepth, 0);
    EXPECT_EQ(output(), errorReport(2, " CAN'T POPUP FROM EMPTY CMAR-STACK !"));

    // The failed operations left nothing behind: call and return work as before.
    machine.CMAR = 0x300;
    machine.fields = decodeMicroWord(encode({.SEQ = 1, .COND = 0, .ADRS = 0x040}));
    nextAddress();
    EXPECT_EQ(machine.CMAR, 0x040);
    machine.fields = decodeMicroWord(encode({.SEQ = 2}));
    nextAddress();
    EXPECT_EQ(machine.CMAR, 0x301);
    EXPECT_EQ(machine.cmarStackDepth, 0);
    EXPECT_EQ(output(), "");
}

TEST_F(EngineTest, ReturnAfterRefusedCallGoesToTheLastAcceptedCaller) {
    machine.cmarStackDepth = 0;
    for (int k = 0; k < 8; ++k) {
        machine.CMAR = 0x100 + k;
        pushCmar();
    }
    machine.CMAR = 0x1FF;
    pushCmar();   // refused
    EXPECT_EQ(machine.cmarStackDepth, 8);
    popCmar();
    EXPECT_EQ(machine.CMAR, 0x108);
    EXPECT_EQ(output(), errorReport(14, " CMAR STACK OVERFLOW (STACK DEPTH IS 8 LEVEL)"));
}

TEST_F(EngineTest, BranchTestsTheFlagsOfThePreviousStep) {
    // SEQ 3 on ZER with a SUB that yields zero: the branch sees ZER as the
    // previous step left it.
    machine.R[1] = machine.R[2] = 0x0042;
    machine.ZER = 0;
    machine.CMAR = 0x010;
    step({.LSRC = 1, .RSRC = 2, .ALUF = 1, .SEQ = 3, .COND = 0, .ADRS = 0x080});
    EXPECT_EQ(machine.ZER, 1);
    EXPECT_EQ(machine.CMAR, 0x011);
    step({.LSRC = 1, .RSRC = 2, .ALUF = 1, .SEQ = 3, .COND = 0, .ADRS = 0x080});
    EXPECT_EQ(machine.CMAR, 0x080);
    // A dispatch uses IR as the previous step left it, not the IR this step loads.
    machine.IR = 0x2000;
    machine.R[3] = 0x7000;
    step({.LSRC = 3, .SEQ = 5, .SPEC = 4, .ADRS = 0x010});
    EXPECT_EQ(machine.IR, 0x7000);
    EXPECT_EQ(machine.CMAR, 0x102);
}

}  // namespace
