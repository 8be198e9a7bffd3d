// Shared set-up of the run, break-point and trace tests: microinstructions
// built from their fields, a machine in its initial state, and the console
// texts that frame a run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console_io.h"
#include "console/initialize.h"
#include "machine/machine_state.h"
#include "tests/micro_word.h"
#include "tests/session.h"

// The run tests' words keep all COND bits set where no branch reads them.
inline Micro runStep() {
    Micro f;
    f.COND = 7;
    return f;
}

inline uint64_t nopWord() { return encode(runStep()); }
inline uint64_t haltWord() {
    Micro f = runStep();
    f.SPEC = 13;
    return encode(f);
}
// Jump to a CM address (0-3FF).
inline uint64_t jumpWord(unsigned address) {
    Micro f = runStep();
    f.SEQ = 0;
    f.COND = address >> 9;
    f.ADRS = address & 0x1FF;
    return encode(f);
}
// SEQ 9 has no meaning: error 1, CMAR stays.
inline uint64_t undefinedSeqWord() {
    Micro f = runStep();
    f.SEQ = 9;
    return encode(f);
}

// CM 0 and 1 do nothing, CM 2 halts: the machine halts at its third step.
inline void loadHaltAtThirdStep() {
    storeCM(0, nopWord());
    storeCM(1, nopWord());
    storeCM(2, haltWord());
}

// CM 0 and 1 do nothing, CM 2 jumps back to 0: it never halts.
inline void loadEndlessLoop() {
    storeCM(0, nopWord());
    storeCM(1, nopWord());
    storeCM(2, jumpWord(0));
}

// The machine as at program start: registers, CM, MM, points and selection.
inline void resetMachine() {
    initRegisters();
    clearCM();
    clearMM();
    machine.stopRequest = false;
}

// A fixture whose tests start, and leave, the machine as at program start.
class FreshMachineTest : public ::testing::Test {
protected:
    void SetUp() override { resetMachine(); }
    void TearDown() override { resetMachine(); }
};

// The same in a fresh empty working directory. The reset at the end closes
// the listing and device files before the directory is removed.
class FreshMachineScratchDirTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        resetMachine();
    }
    void TearDown() override {
        resetMachine();
        ScratchDirTest::TearDown();
    }
};

// Runs one console dialog (a command handler) in-process on `input` and
// returns everything it wrote to the console.
inline std::string runDialog(std::string_view input, void (*dialog)()) {
    std::string output;
    consoleAttachStrings(input, &output);
    dialog();
    consoleFlush();
    return output;
}

// ---- texts of the R command ---------------------------------------------
inline const std::string runOpening = " Running\n                STEPS\r\x1B[>5h";
inline const std::string runDisplayOff = "\x1B[>5l\n";
inline const std::string haltLine = " CPU HALT !\n";
inline const std::string exhaustedLine = " MAX STEPS EXAUSTED\n";
inline const std::string runNoLimitLine = "\x0B\t\t   MAX STEP is'nt used.\n";

// "  %6d(%d)\r"
inline std::string progressText(int stepCount, long long stepBlocks = 0) {
    char text[48];
    std::snprintf(text, sizeof text, "  %6d(%lld)\r", stepCount, stepBlocks);
    return text;
}
// The progress texts of steps first..last of block 0.
inline std::string progressTexts(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) text += progressText(n);
    return text;
}
inline std::string stepsUsedLine(int stepCount) {
    char text[48];
    std::snprintf(text, sizeof text, " %3d STEPS USED\n", stepCount);
    return text;
}
// The closing lines of an R run.
inline std::string runClosing(const std::string& resultLine) { return runDisplayOff + haltLine + resultLine; }
