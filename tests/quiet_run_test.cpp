// The quiet run (debug/quiet_run.h): R's run without its texts, telling how
// it ended. Each case runs one microprogram twice from the same state,
// through the R command and quietly: the ending must be the one the table
// gives, it must agree with what R showed, and the machine must be left in
// the same state.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/hex.h"
#include "debug/break_points.h"
#include "debug/quiet_run.h"
#include "debug/run.h"
#include "machine/machine_state.h"
#include "tests/run_helpers.h"

namespace {

// Every register, bus, flag, transfer state and the CMAR stack as text, and
// MM where it differs from zero.
std::string machineText() {
    const MachineState& m = machine;
    std::string text = "CMAR " + formatHex3(unsigned(m.CMAR)) + " MAR " + formatWord(m.MAR) + " PC " +
                       formatWord(m.PC) + " IR " + formatWord(m.IR) + " FSR " + formatWord(m.FSR) + " C " +
                       formatHex2(m.C);
    for (uint16_t r : m.R) text += " " + formatWord(r);
    for (uint16_t bus : {m.LBUS, m.RBUS, m.ABUS, m.SBUS, m.IOBUS}) text += " " + formatWord(bus);
    for (uint8_t flag : {m.ZER, m.NEG, m.CRY, m.OVR, m.CZ, m.T}) text += flag ? "1" : "0";
    text += " mem " + std::to_string(m.memState) + " io " + std::to_string(m.ioState) + " stack";
    for (int i = 0; i < m.cmarStackDepth; ++i) text += " " + formatHex3(unsigned(m.cmarStack[i]));
    for (int a = 0; a < memoryWords; ++a) {
        if (m.MM[a] != 0) text += " MM" + formatHex4(unsigned(a)) + "=" + formatWord(m.MM[a]);
    }
    return text;
}

Micro at(unsigned spec) {
    Micro f = runStep();
    f.SPEC = spec;
    return f;
}

struct Ending {
    uint64_t steps;
    bool limitReached;
    bool stopped;
    bool lamp;
    int breakAddress;
    uint32_t errors;   // bit n for error n
    int lastError;
};

struct Case {
    const char* what;
    std::vector<uint64_t> words;   // CM from 0
    int limit;                     // -12345: none
    uint64_t budget;
    std::vector<int16_t> breaks;
    Ending expected;
};

void prepare(const Case& c) {
    resetMachine();
    for (size_t a = 0; a < c.words.size(); ++a) storeCM(int(a), c.words[a]);
    machine.R[0] = 0x0400;   // an MM address beyond the memory, for the read of one case
    machine.R[1] = 0x4000;   // the count of the loop that runs past a wrap
    const PointTable table{breakPoints, breakPointCountAt};
    for (int16_t address : c.breaks) addPoint(table, address);
    breakCheckEnabled = !c.breaks.empty();
    machine.CMAR = 0;
}

using QuietRun = FreshMachineTest;

TEST_F(QuietRun, EndsAsTheRunCommandDoes) {
    Micro readAbove = runStep();   // MAR := R0 (0400), read request
    readAbove.LSRC = 0;
    readAbove.MEMC = 0;
    Micro twoErrors = runStep();   // LBUS from the read: error 3; RBUS 12: error 1
    twoErrors.LSRC = 12;
    twoErrors.RSRC = 12;
    Micro badIo = at(7);           // IR 0000 is no I/O instruction: error 8
    const uint64_t nop = nopWord();
    const uint64_t halt = haltWord();
    const uint64_t lamp = encode(at(14));
    const uint64_t loop = jumpWord(0);
    const uint64_t none = UINT64_MAX;
    Micro countDown = runStep();   // R1 := R1 - 1
    countDown.LSRC = 1;
    countDown.RSRC = 10;
    countDown.ADRS = 1;
    countDown.ALUF = 1;
    countDown.SDST = 1;
    Micro untilZero = runStep();   // back to 0 until the subtraction gave zero
    untilZero.SEQ = 4;
    untilZero.COND = 0;
    untilZero.ADRS = 0;
    const Case cases[] = {
        {"halt at the third step", {nop, nop, halt}, 10, none, {}, {3, false, true, false, -1, 0, 0}},
        {"halt at the last step of the limit", {nop, nop, halt}, 3, none, {}, {3, true, true, false, -1, 0, 0}},
        {"limit of an endless loop", {nop, nop, loop}, 100, none, {}, {100, true, false, false, -1, 0, 0}},
        {"limit 0: no step", {nop, nop, halt}, 0, none, {}, {0, true, false, false, -1, 0, 0}},
        {"overflow lamp", {nop, lamp, nop}, -12345, none, {}, {2, false, true, true, -1, 0, 0}},
        {"undefined SEQ: error 1", {nop, undefinedSeqWord()}, -12345, none, {}, {2, false, true, false, -1, 1u << 1, 1}},
        {"two errors in one step", {encode(readAbove), encode(twoErrors)}, 50, none, {},
         {2, false, true, false, -1, (1u << 3) | (1u << 1), 1}},
        {"I/O instruction error 8", {nop, encode(badIo)}, 50, none, {}, {2, false, true, false, -1, 1u << 8, 8}},
        {"break point", {nop, nop, loop}, -12345, none, {2}, {2, false, true, false, 2, 0, 0}},
        {"halt onto a break point", {nop, halt, nop}, -12345, none, {2}, {2, false, true, false, 2, 0, 0}},
        {"no break at the start address", {nop, loop}, 5, none, {0}, {2, false, true, false, 0, 0, 0}},
        {"budget of a run without a limit", {nop, nop, loop}, -12345, 1000, {}, {1000, false, false, false, -1, 0, 0}},
        {"budget past two wraps of the counter", {nop, loop}, -12345, 2 * 0x8000 + 5, {},
         {2 * 0x8000 + 5, false, false, false, -1, 0, 0}},
        {"halt after a wrap of the counter", {encode(countDown), encode(untilZero), halt}, -12345, none, {},
         {2 * 0x4000 + 1, false, true, false, -1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Case& run = c;
        // Through R: its closing lines and the machine it leaves.
        prepare(run);
        runStepBudget = run.budget;
        const std::string limitAnswer = std::to_string(run.limit);
        const std::string shown = runDialog("0\n" + limitAnswer + "\n", runCommand);
        const std::string afterR = machineText();

        prepare(run);
        const RunLimits limits{int16_t(run.limit), run.limit == noLimitAnswer};
        const RunEnding ending = runQuietly(limits);
        runStepBudget = UINT64_MAX;

        EXPECT_EQ(ending.steps(), c.expected.steps);
        EXPECT_EQ(ending.limitReached, c.expected.limitReached);
        EXPECT_EQ(ending.stopped, c.expected.stopped);
        EXPECT_EQ(ending.overflowLamp, c.expected.lamp);
        EXPECT_EQ(ending.breakAddress, c.expected.breakAddress);
        EXPECT_EQ(ending.errors.numbers, c.expected.errors);
        EXPECT_EQ(ending.errors.last, c.expected.lastError);
        EXPECT_EQ(ending.budgetUsedUp(), !c.expected.stopped && !c.expected.limitReached);

        // What R showed agrees.
        EXPECT_EQ(machineText(), afterR);
        EXPECT_EQ(shown.find(exhaustedLine) != std::string::npos, ending.limitReached);
        if (!ending.limitReached) {
            EXPECT_NE(shown.find(stepsUsedLine(ending.counter.stepCount)), std::string::npos);
        }
        EXPECT_EQ(shown.find(" OV LAMP ON !") != std::string::npos, ending.overflowLamp);
        EXPECT_EQ(shown.find(" BREAK !! AT ") != std::string::npos, ending.breakAddress >= 0);
        if (ending.breakAddress >= 0) {
            EXPECT_NE(shown.find(" BREAK !! AT " + formatHex3(unsigned(ending.breakAddress)) + "\n"), std::string::npos);
        }
        for (int n = 1; n <= 17; ++n) {
            char head[16];
            std::snprintf(head, sizeof head, "\nERROR%3d", n);
            EXPECT_EQ(shown.find(head) != std::string::npos, (ending.errors.numbers >> n & 1) != 0) << n;
        }
    }
}

}  // namespace
