// The R command: its dialog, the step limit and the closing lines, break
// points during a run, errors and halts of the microprogram, continuing a
// run with CNT, and the progress text with its wrap count.
#include <gtest/gtest.h>

#include <string>

#include "debug/break_points.h"
#include "debug/run.h"
#include "machine/io_devices.h"
#include "machine/machine_state.h"
#include "tests/run_helpers.h"
#include "tests/session.h"

namespace {

const std::string prompts = " CMAR=? MAX STEP=?";
const std::string unknownInputReport = errorReport(7, " ILLEGAL INPUT COMMAND OR DATA !");
const std::string cmLimitReport = errorReport(4, " OUT OF CM ADDRESS LIMIT (0-3FF) ! ");

using RunCommand = FreshMachineTest;

TEST_F(RunCommand, StepLimitsOnAProgramThatHaltsAtItsThirdStep) {
    struct Case {
        const char* limit;
        int steps;
        std::string result;
        int32_t cmarAfter;
    };
    const Case cases[] = {
        {"0", 0, exhaustedLine, 0},
        {"-1", 0, stepsUsedLine(0), 0},
        {"1", 1, exhaustedLine, 1},
        {"3", 3, exhaustedLine, 3},   // the last step both halts and uses the limit up
        {"10", 3, stepsUsedLine(3), 3},
        {"65536", 0, exhaustedLine, 0},        // 10000 hex taken modulo 10000 hex
        {"65537", 1, exhaustedLine, 1},
        {"40000", 0, stepsUsedLine(0), 0},     // -25536
        {"+2", 2, exhaustedLine, 2},
        {"-0", 0, exhaustedLine, 0},
        {"00000000000000000000000000002", 2, exhaustedLine, 2},
    };
    for (const Case& c : cases) {
        resetMachine();
        loadHaltAtThirdStep();
        std::string out = runDialog(std::string("0\n") + c.limit + "\n", runCommand);
        EXPECT_EQ(out, prompts + runOpening + progressTexts(1, c.steps) + runClosing(c.result)) << c.limit;
        EXPECT_EQ(machine.CMAR, c.cmarAfter) << c.limit;
    }
}

TEST_F(RunCommand, NoLimitAnswers) {
    for (const char* answer : {"-12345", "53191"}) {
        resetMachine();
        loadHaltAtThirdStep();
        std::string out = runDialog(std::string("0\n") + answer + "\n", runCommand);
        EXPECT_EQ(out, prompts + runNoLimitLine + runOpening + progressTexts(1, 3) + runClosing(stepsUsedLine(3)))
            << answer;
    }
}

TEST_F(RunCommand, DecimalAnswerSkipsBlankLinesAndIgnoresTheRestOfTheLine) {
    loadHaltAtThirdStep();
    std::string out = runDialog("0\n\n \t \n   2 more words\n", runCommand);
    EXPECT_EQ(out, prompts + runOpening + progressTexts(1, 2) + runClosing(exhaustedLine));
}

TEST_F(RunCommand, EmptyStartAddressEndsTheCommand) {
    loadHaltAtThirdStep();
    machine.CMAR = 2;
    EXPECT_EQ(runDialog("\n5\n", runCommand), " CMAR=?");
    EXPECT_EQ(machine.CMAR, 2);
}

TEST_F(RunCommand, LimitThatIsNoNumberIsErrorSevenAndNoRun) {
    for (const char* answer : {"ten", "12abc", "-", "+", "1-2", "0x10"}) {
        resetMachine();
        loadHaltAtThirdStep();
        std::string out = runDialog(std::string("1\n") + answer + "\n", runCommand);
        EXPECT_EQ(out, prompts + unknownInputReport) << answer;
        EXPECT_EQ(machine.CMAR, 1) << answer;   // set by the " CMAR=?" answer
    }
}

TEST_F(RunCommand, EndOfInputAtTheLimitStartsNoRun) {
    loadHaltAtThirdStep();
    EXPECT_EQ(runDialog("2\n", runCommand), prompts);
    EXPECT_EQ(runDialog("2\n\n  \n", runCommand), prompts);
    EXPECT_EQ(machine.CMAR, 2);
}

TEST_F(RunCommand, StartAddressForms) {
    struct Case {
        const char* answer;
        int32_t cmarBefore;
        std::string report;
        int32_t start;
    };
    const Case cases[] = {
        {"2", 0, "", 2},
        {"CNT", 1, "", 1},
        {"cnt", 1, "", 0},         // not CNT: parsed as an address, which gives 0
        {"CNT ", 2, "", 0},        // exactly CNT, nothing else
        {"xyz002", 0, "", 0},      // only three characters count
        {" 02", 0, "", 2},
        {"400", 1, cmLimitReport, 0},
        {"FFF", 1, cmLimitReport, 0},
        {"CNT", 0x401, cmLimitReport, 0},
    };
    for (const Case& c : cases) {
        resetMachine();
        storeCM(0, haltWord());
        storeCM(1, haltWord());
        storeCM(2, haltWord());
        machine.CMAR = c.cmarBefore;
        std::string out = runDialog(std::string(c.answer) + "\n5\n", runCommand);
        // The report raised stopRequest; the run clears it and runs one step.
        EXPECT_EQ(out, " CMAR=?" + c.report + " MAX STEP=?" + runOpening + progressTexts(1, 1) +
                           runClosing(stepsUsedLine(1)))
            << c.answer;
        EXPECT_EQ(machine.CMAR, c.start + 1) << c.answer;
    }
}

TEST_F(RunCommand, CntContinuesWithStackAndTransfersOfTheRunBefore) {
    Micro call = runStep();   // CM 0: call the subroutine at 10
    call.SEQ = 1;
    call.COND = 0;
    call.ADRS = 0x10;
    Micro readR1 = runStep();   // CM 10: MAR := R1, read request
    readR1.LSRC = 1;
    readR1.MEMC = 0;
    Micro ret = runStep();      // CM 11: return, taking the word read into R2
    ret.SEQ = 2;
    ret.LSRC = 12;
    ret.SDST = 2;
    storeCM(0, encode(call));
    storeCM(0x10, encode(readR1));
    storeCM(0x11, encode(ret));
    storeCM(1, haltWord());
    machine.R[1] = 0x20;
    machine.MM[0x20] = 0xBEEF;

    EXPECT_EQ(runDialog("0\n2\n", runCommand), prompts + runOpening + progressTexts(1, 2) + runClosing(exhaustedLine));
    EXPECT_EQ(machine.CMAR, 0x11);
    EXPECT_EQ(machine.cmarStackDepth, 1);
    // The return and the pending read carry over into the next run.
    std::string out = runDialog("CNT\n-12345\n", runCommand);
    EXPECT_EQ(out, prompts + runNoLimitLine + runOpening + progressTexts(1, 2) + runClosing(stepsUsedLine(2)));
    EXPECT_EQ(machine.cmarStackDepth, 0);
    EXPECT_EQ(machine.R[2], 0xBEEF);
    EXPECT_EQ(machine.CMAR, 2);
}

TEST_F(RunCommand, BreakAtTheFirstSuccessor) {
    loadEndlessLoop();
    runDialog("S\n1\n\n\n", breakPointDialog);
    std::string out = runDialog("0\n-12345\n", runCommand);
    EXPECT_EQ(out, prompts + runNoLimitLine + runOpening + " BREAK !! AT 001\n" + progressText(1) +
                       runClosing(stepsUsedLine(1)));
    EXPECT_EQ(machine.CMAR, 1);   // the microinstruction at the break address is not executed yet
}

TEST_F(RunCommand, BreakAddressHitAgainAfterContinuing) {
    loadEndlessLoop();
    // Two entries at 1 write two lines; the points at 3 and 200 are never reached.
    runDialog("S\n3\n1\n200\n1\n\n\n", breakPointDialog);
    std::string hit = " BREAK !! AT 001\n BREAK !! AT 001\n";
    EXPECT_EQ(runDialog("0\n100\n", runCommand), prompts + runOpening + hit + progressText(1) +
                                                      runClosing(stepsUsedLine(1)));
    // Continuing executes the microinstruction at the break address and stops
    // only when the address is reached again: 1, 2, 0, then CMAR is 1.
    EXPECT_EQ(runDialog("CNT\n100\n", runCommand), prompts + runOpening + progressTexts(1, 2) + hit +
                                                        progressText(3) + runClosing(stepsUsedLine(3)));
    // A limit reached by the breaking step: the limit message wins.
    EXPECT_EQ(runDialog("CNT\n3\n", runCommand), prompts + runOpening + progressTexts(1, 2) + hit +
                                                      progressText(3) + runClosing(exhaustedLine));
    // After every point is reset the run goes on as if none had been set.
    runDialog("R\n1\n\n\n", breakPointDialog);
    EXPECT_EQ(runDialog("CNT\n7\n", runCommand), prompts + runOpening + progressTexts(1, 7) + runClosing(exhaustedLine));
}

TEST_F(RunCommand, ErrorsAndTheOverflowLampStopAfterTheirStep) {
    storeCM(0, nopWord());
    storeCM(1, undefinedSeqWord());
    std::string out = runDialog("0\n-12345\n", runCommand);
    EXPECT_EQ(out, prompts + runNoLimitLine + runOpening + progressText(1) +
                       errorReport(1, " UNDEFINED MICRO INSTRUCTION CODE !") + progressText(2) +
                       runClosing(stepsUsedLine(2)));
    EXPECT_EQ(machine.CMAR, 1);

    resetMachine();
    Micro lamp = runStep();
    lamp.SPEC = 14;
    storeCM(0, nopWord());
    storeCM(1, encode(lamp));
    out = runDialog("0\n10\n", runCommand);
    EXPECT_EQ(out, prompts + runOpening + progressText(1) + "\n OV LAMP ON !\n" + progressText(2) +
                       runClosing(stepsUsedLine(2)));
}

TEST_F(RunCommand, ProgressShowsTheWrapCountAfter8000HexSteps) {
    // CM 0: R0 := R0 + R1; CM 1: back to 0 until ZER; CM 2: halt. R0 counts
    // up to 0 by R1 = 1.
    Micro add = runStep();
    add.LSRC = 0;
    add.RSRC = 1;
    add.ALUF = 0;
    add.SDST = 0;
    Micro loop = runStep();
    loop.SEQ = 4;
    loop.COND = 0;
    loop.ADRS = 0;
    storeCM(0, encode(add));
    storeCM(1, encode(loop));
    storeCM(2, haltWord());
    struct Case {
        const char* start;   // the CMAR answer
        uint16_t r0;
        std::string afterWrap;   // what follows the wrapped text "       0(1)\r"
        const char* what;
    };
    const Case cases[] = {
        {"0", 0xC000, progressText(1, 1) + runClosing(stepsUsedLine(1)),
         "4000 hex rounds of two steps, then the halt: 8001 hex steps"},
        {"1", 0xC001, runClosing(stepsUsedLine(0)),
         "from CM 1: 1 + 3FFF x 2 steps, then the halt is step 8000 (hex), the one that wraps stepCount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine.R[0] = c.r0;
        machine.R[1] = 1;
        machine.ZER = 0;
        std::string out = runDialog(std::string(c.start) + "\n-12345\n", runCommand);
        // Every step writes its text, the wrap included.
        std::string expected = prompts + runNoLimitLine + runOpening + progressTexts(1, 32767) + "       0(1)\r" +
                               c.afterWrap;
        EXPECT_TRUE(out == expected) << "output differs from the expected " << expected.size()
                                     << " bytes; its last 80: " << out.substr(out.size() - 80);
        EXPECT_EQ(machine.CMAR, 3);
    }
}

using RunCommandFiles = FreshMachineScratchDirTest;

TEST_F(RunCommandFiles, PrinterOutputIsOnDiskWhenTheRunEnds) {
    // CM 0: the output instruction ED01 held in IR; CM 1 completes the
    // transfer with IOBUS; CM 2 halts.
    Micro output = runStep();
    output.SPEC = 7;
    storeCM(0, encode(output));
    storeCM(1, nopWord());
    storeCM(2, haltWord());
    machine.IR = 0xED01;
    machine.IOBUS = 0x1241;
    std::string out = runDialog("0\n10\n", runCommand);
    EXPECT_EQ(out, prompts + runOpening + progressTexts(1, 3) + runClosing(stepsUsedLine(3)));
    ASSERT_TRUE(machine.printerFileOpen);
    EXPECT_EQ(readFile("KOBU.LPT"), "A");
}

}  // namespace
