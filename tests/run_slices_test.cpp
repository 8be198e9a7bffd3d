// A run goes in slices, each sized by time, with the host let in between
// them. Where a slice ends must change nothing a run shows or leaves: every
// run below is run again with the slices' ends put at chosen steps (at every
// step, around the wraps of the step counter, at odd counts) and must write
// the same bytes and leave the same machine as a run in one slice.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "debug/break_points.h"
#include "debug/run.h"
#include "debug/trace.h"
#include "images/dump.h"
#include "machine/machine_state.h"
#include "tests/run_helpers.h"

namespace {

// R1 counts down from `count` to 0, each value added into R3; then halt.
//   000 R3 := 0     002 R3 := R3 + R1   004 back to 002 unless ZER
//   001 R1 := count 003 R1 := R1 - 1    005 halt
// 2 + 3 * count + 1 steps.
void loadCountDown(uint16_t count) {
    auto constant = [](unsigned destination, uint16_t value) {
        Micro f = runStep();
        f.LSRC = 15;
        f.RSRC = 11;
        f.ALUF = 7;
        f.SDST = destination;
        f.COND = value >> 13;
        f.SPEC = value >> 9 & 0xF;
        f.ADRS = value & 0x1FF;
        return encode(f);
    };
    storeCM(0, constant(3, 0));
    storeCM(1, constant(1, count));
    Micro add = runStep();
    add.LSRC = 3;
    add.RSRC = 1;
    add.ALUF = 0;
    add.SDST = 3;
    storeCM(2, encode(add));
    Micro decrement = runStep();
    decrement.LSRC = 1;
    decrement.RSRC = 10;
    decrement.ALUF = 1;
    decrement.SDST = 1;
    decrement.ADRS = 1;
    storeCM(3, encode(decrement));
    Micro loop = runStep();
    loop.SEQ = 4;
    loop.COND = 0;
    loop.ADRS = 2;
    storeCM(4, encode(loop));
    storeCM(5, haltWord());
}

struct Case {
    const char* name;
    void (*load)();
    const char* input;   // the dialog's answers
    void (*dialog)();
    bool terminal;       // the console counts as a terminal
    uint64_t budget;     // runStepBudget
};

void countDownOverTwoWraps() { loadCountDown(25000); }   // 75003 steps
void endlessLoop() { loadEndlessLoop(); }
void countDownWithBreakPoint() {
    loadCountDown(25000);
    runDialog("S\n005\n\n\n", breakPointDialog);
}
// The break point at the halt word stops the run at its 8000th (hex) step,
// the one that wraps the step counter.
void breakAtTheWrap() {
    loadCountDown(10922);
    runDialog("S\n005\n\n\n", breakPointDialog);
}

const Case cases[] = {
    {"R to a pipe, no limit, halts", countDownOverTwoWraps, "0\n-12345\n", runCommand, false, UINT64_MAX},
    {"R to a pipe, limit 20000", endlessLoop, "0\n20000\n", runCommand, false, UINT64_MAX},
    {"R to a pipe, break point", countDownWithBreakPoint, "0\n-12345\n", runCommand, false, UINT64_MAX},
    {"R to a pipe, step budget", endlessLoop, "0\n-12345\n", runCommand, false, 70000},
    {"R on a terminal, no limit, halts", countDownOverTwoWraps, "0\n-12345\n", runCommand, true, UINT64_MAX},
    {"R on a terminal, limit 20000", endlessLoop, "0\n20000\n", runCommand, true, UINT64_MAX},
    {"R on a terminal, break point", countDownWithBreakPoint, "0\n-12345\n", runCommand, true, UINT64_MAX},
    {"R on a terminal, step budget", endlessLoop, "0\n-12345\n", runCommand, true, 70000},
    {"trace run, nothing listed, halts", countDownOverTwoWraps, "A\nS\n3FF\n\n\nG\n0\n-12345\n\n", traceCommand, false,
     UINT64_MAX},
    {"trace run, every step listed, limit 3000", endlessLoop, "G\n0\n3000\n\n", traceCommand, false, UINT64_MAX},
    {"trace run, break point", countDownWithBreakPoint, "A\nS\n3FF\n\n\nG\n0\n-12345\n\n", traceCommand, false,
     UINT64_MAX},
    {"trace run, step budget", endlessLoop, "A\nS\n3FF\n\n\nG\n0\n-12345\n\n", traceCommand, false, 70000},
    {"R to a pipe, break at the wrap", breakAtTheWrap, "0\n-12345\n", runCommand, false, UINT64_MAX},
    {"R on a terminal, break at the wrap", breakAtTheWrap, "0\n-12345\n", runCommand, true, UINT64_MAX},
    {"trace run, break at the wrap", breakAtTheWrap, "A\nS\n3FF\n\n\nG\n0\n-12345\n\n", traceCommand, false,
     UINT64_MAX},
    {"R to a pipe, step budget at a wrap", endlessLoop, "0\n-12345\n", runCommand, false, 0x10000},
};

struct Result {
    std::string console;
    std::string registers;   // D's register and bus lines after the run
};

Result runCase(const Case& c, int64_t slice) {
    resetMachine();
    clearBreakPoints();
    c.load();
    runFixedSlice = slice;
    runStepBudget = c.budget;
    Result result;
    consoleAttachStrings(c.input, &result.console, c.terminal);
    c.dialog();
    consoleFlush();
    runFixedSlice = 0;
    runStepBudget = UINT64_MAX;
    result.registers = runDialog("", [] {
        dumpRegisters();
        dumpBuses();
    });
    clearBreakPoints();
    return result;
}

// The progress texts in `text`, and the text without them.
const std::regex progressForm("  [ 0-9]{6}\\([0-9]+\\)\r");
std::vector<std::string> progressTextsOf(const std::string& text) {
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), progressForm); it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
    }
    return found;
}

using RunSlices = FreshMachineTest;

TEST_F(RunSlices, WhereASliceEndsChangesNothingARunShowsOrLeaves) {
    const int64_t slices[] = {1, 2, 4095, 0x7FFF, 0x8000, 0x8001, 65536, 99991};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result whole = runCase(c, largestSlice);
        // The runs reach their end, over the wraps of the step counter.
        ASSERT_NE(whole.console.find(" CPU HALT !\n"), std::string::npos) << whole.console.substr(0, 400);
        for (int64_t slice : slices) {
            SCOPED_TRACE("slices of " + std::to_string(slice) + " steps");
            const Result sliced = runCase(c, slice);
            EXPECT_EQ(sliced.registers, whole.registers);
            if (!c.terminal) {
                ASSERT_EQ(sliced.console.size(), whole.console.size());
                EXPECT_TRUE(sliced.console == whole.console) << "the console output differs";
                continue;
            }
            // On a terminal, a run that lasts long enough shows its counter
            // between two slices as well: the same text around it, and the
            // same last counter.
            const std::vector<std::string> wholeTexts = progressTextsOf(whole.console);
            const std::vector<std::string> slicedTexts = progressTextsOf(sliced.console);
            ASSERT_FALSE(wholeTexts.empty());
            ASSERT_FALSE(slicedTexts.empty());
            EXPECT_EQ(slicedTexts.back(), wholeTexts.back());
            EXPECT_EQ(std::regex_replace(sliced.console, progressForm, ""),
                      std::regex_replace(whole.console, progressForm, ""));
        }
    }
}

// The expected ends of some of the runs above, in closed form, so that the
// run in one slice is itself right.
TEST_F(RunSlices, RunsInOneSliceEndWhereTheyShould) {
    const Result halts = runCase(cases[0], largestSlice);
    const int steps = 75003;
    EXPECT_EQ(progressTextsOf(halts.console).back(), progressText(steps % 0x8000, steps / 0x8000));
    EXPECT_NE(halts.console.find(runClosing(stepsUsedLine(steps % 0x8000))), std::string::npos);
    // R3 holds 1 + 2 + ... + 25000 modulo 10000 hex.
    EXPECT_EQ(machine.R[3], uint16_t(25000 * 25001 / 2));

    const Result budget = runCase(cases[3], largestSlice);
    EXPECT_EQ(progressTextsOf(budget.console).back(), progressText(70000 % 0x8000, 70000 / 0x8000));
    EXPECT_NE(budget.console.find(runClosing(stepsUsedLine(70000 % 0x8000))), std::string::npos);

    const Result listed = runCase(cases[9], largestSlice);
    EXPECT_NE(listed.console.find(haltLine + " MAX STEPS EXAUSTED\n"), std::string::npos);

    // A run stopped by its 8000th (hex) step has wrapped the counter: "0 STEPS USED".
    for (int i = 12; i <= 15; ++i) {
        SCOPED_TRACE(cases[i].name);
        const Result wrapped = runCase(cases[i], largestSlice);
        EXPECT_NE(wrapped.console.find(haltLine + stepsUsedLine(0)), std::string::npos) << wrapped.console.substr(0, 300);
        if (i < 15) {
            EXPECT_NE(wrapped.console.find(" BREAK !! AT 005\n"), std::string::npos);
        }
        if (i != 14) {
            EXPECT_EQ(progressTextsOf(wrapped.console).back(), progressText(0, i == 15 ? 2 : 1));
        }
    }
}

// nextSlice: as many steps as take the slice time at the speed of the last
// slice, at most eight times as many as before, within its bounds.
TEST(RunSliceSize, FollowsTheSpeedOfTheSliceBefore) {
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    struct Row {
        int64_t steps;
        std::chrono::steady_clock::duration took;
        int64_t next;
    };
    const Row rows[] = {
        {100000, milliseconds(10), 100000},          // on time: the same
        {100000, milliseconds(20), 50000},           // too slow: half
        {100000, milliseconds(5), 200000},           // too quick: twice
        {4096, microseconds(1), 4096 * 8},           // far too quick: eight times at most
        {4096, std::chrono::steady_clock::duration(0), 4096 * 8},   // too quick to measure
        {1000, milliseconds(1000), smallestSlice},   // never below the smallest slice
        {largestSlice, microseconds(10), largestSlice},   // never above the largest
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.steps));
        EXPECT_EQ(nextSlice(row.steps, row.took), row.next);
    }
}

}  // namespace
