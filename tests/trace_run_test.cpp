// Trace runs: the listing after each step with the initial and the full
// selection, trace points, the listing file, breaks during a trace and the
// trace run's own texts.
#include <gtest/gtest.h>

#include <string>

#include "console/file_command.h"
#include "debug/break_points.h"
#include "debug/run.h"
#include "debug/trace.h"
#include "images/dump.h"
#include "machine/machine_state.h"
#include "tests/run_helpers.h"
#include "tests/session.h"

namespace {

const std::string tPrompt = "  T?";
const std::string goLine = tPrompt + "GO\n";
const std::string prompts = " CMAR=? MAX STEP=?";
const std::string traceNoLimitLine = "   MAX STEP IS'NT  USED\n";
const std::string endDialog = tPrompt + "\r\n";

// The pair of lines the initial selection lists for one step.
std::string cmarPair(const char* cmar) { return std::string("CMAR \n") + cmar + "  \n"; }

using TraceRun = FreshMachineTest;

TEST_F(TraceRun, InitialSelectionListsCmarAfterEveryStep) {
    loadHaltAtThirdStep();
    std::string out = runDialog("G\n0\n10\ng\nCNT\n10\n\n", traceCommand);
    // The second G continues at 3, where CM holds 0: a jump to 0, then 1, 2
    // and the halt again.
    EXPECT_EQ(out, goLine + prompts + cmarPair("001") + cmarPair("002") + cmarPair("003") + haltLine +
                       stepsUsedLine(3) + goLine + prompts + cmarPair("000") + cmarPair("001") + cmarPair("002") +
                       cmarPair("003") + haltLine + stepsUsedLine(4) + endDialog);
}

TEST_F(TraceRun, LimitsAndNoLimit) {
    loadHaltAtThirdStep();
    EXPECT_EQ(runDialog("0\n2\n", traceRun), prompts + cmarPair("001") + cmarPair("002") + haltLine + exhaustedLine);
    EXPECT_EQ(runDialog("CNT\n-12345\n", traceRun), prompts + traceNoLimitLine + cmarPair("003") + haltLine +
                                                       stepsUsedLine(1));
    EXPECT_EQ(runDialog("0\n0\n", traceRun), prompts + haltLine + exhaustedLine);
    EXPECT_EQ(runDialog("0\n-1\n", traceRun), prompts + haltLine + stepsUsedLine(0));
    EXPECT_EQ(runDialog("0\nmany\n", traceRun), prompts + errorReport(7, " ILLEGAL INPUT COMMAND OR DATA !"));
    // An empty start address goes back to "  T?" at once.
    EXPECT_EQ(runDialog("G\n\n.\n", traceCommand), goLine + " CMAR=?" + tPrompt + ".\n");
}

TEST_F(TraceRun, EverythingSelectedMatchesTheRegisterDump) {
    storeCM(0, nopWord());
    runDialog("S\n*\nB*\n\n\n", traceItemDialog);
    MachineState& m = machine;
    m.MAR = 0x1234;
    m.C = 0x5A;
    m.PC = 0xABCD;
    m.IR = 0x0F0F;
    m.ZER = 1;
    m.CRY = 1;
    m.T = 1;
    m.FSR = 0x1236;
    for (int n = 0; n < 8; ++n) m.R[n] = uint16_t(0x1000 + n * 0x111);
    m.IOBUS = 0x00FF;
    m.LBUS = m.RBUS = m.ABUS = m.SBUS = 0x7777;   // the step puts zero on these
    std::string out = runDialog("0\n1\n", traceRun);
    const std::string header =
        "CMAR MAR  C   PC   IR  ZNCOCT FSR  R0   R1   R2   R3   R4   R5   R6   R7  LBUS RBUS ABUS SBUS IOBUS ";
    const std::string registers = "001  1234 5A ABCD 0F0F 101001  6  1000 1111 1222 1333 1444 1555 1666 1777 ";
    const std::string buses = "0000 0000 0000 0000 00FF ";
    EXPECT_EQ(out, prompts + header + "\n" + registers + buses + "\n" + haltLine + exhaustedLine);
    EXPECT_EQ(header.size(), 100u);
    // The register and bus dumps show the same texts.
    std::string dump = runDialog("", dumpRegisters) + runDialog("", dumpBuses);
    EXPECT_EQ(dump, header.substr(0, 74) + "\n" + registers + "\nLBUS RBUS ABUS SBUS IOBUS\n" +
                        buses.substr(0, 24) + "\n");
}

TEST_F(TraceRun, FlagsWithCZeroAndNoItemAtAll) {
    storeCM(0, nopWord());
    storeCM(1, nopWord());
    runDialog("S\nFLAG\n\nR\nCMAR\n\n\n", traceItemDialog);
    EXPECT_EQ(runDialog("0\n1\n", traceRun), prompts + "ZNCOCT \n000010 \n" + haltLine + exhaustedLine);
    runDialog("R\nFLAG\n\n\n", traceItemDialog);
    EXPECT_EQ(runDialog("CNT\n1\n", traceRun), prompts + "\n\n" + haltLine + exhaustedLine);
}

TEST_F(TraceRun, TracePointsFilterTheSteps) {
    loadEndlessLoop();
    // Points at 2, 1 and again 2: arriving at 1 or 2 is listed, once.
    runDialog("S\n2\n1\n2\n\n\n", tracePointDialog);
    EXPECT_EQ(runDialog("0\n6\n", traceRun),
              prompts + cmarPair("001") + cmarPair("002") + cmarPair("001") + cmarPair("002") + haltLine +
                  exhaustedLine);
    // Every point reset: the mode stays and nothing is listed.
    runDialog("R\n2\n1\n\n\n", tracePointDialog);
    EXPECT_TRUE(tracePointMode);
    EXPECT_EQ(runDialog("0\n6\n", traceRun), prompts + haltLine + exhaustedLine);
    // A point at the start address: arriving there is listed, starting there is not.
    runDialog("S\n0\n\n\n", tracePointDialog);
    EXPECT_EQ(runDialog("0\n6\n", traceRun), prompts + cmarPair("000") + cmarPair("000") + haltLine + exhaustedLine);
    // Initialize of the registers lists every step again.
    initRegisters();
    EXPECT_EQ(runDialog("0\n2\n", traceRun), prompts + cmarPair("001") + cmarPair("002") + haltLine + exhaustedLine);
}

TEST_F(TraceRun, TenTracePointsAllCount) {
    for (unsigned a = 0; a < 10; ++a) storeCM(a, nopWord());
    storeCM(10, jumpWord(0));
    runDialog("S\n1\n2\n3\n4\n5\n6\n7\n8\n9\nA\n\n\n", tracePointDialog);
    std::string expected = prompts;
    for (const char* a : {"001", "002", "003", "004", "005", "006", "007", "008", "009", "00A"}) {
        expected += cmarPair(a);
    }
    EXPECT_EQ(runDialog("0\n11\n", traceRun), expected + haltLine + exhaustedLine);
}

TEST_F(TraceRun, BreakComesAfterTheListingOfItsStep) {
    loadEndlessLoop();
    runDialog("S\n2\n\n\n", breakPointDialog);
    EXPECT_EQ(runDialog("0\n-12345\n", traceRun), prompts + traceNoLimitLine + cmarPair("001") + cmarPair("002") +
                                                     " BREAK !! AT 002\n" + haltLine + stepsUsedLine(2));
}

TEST_F(TraceRun, CntContinuesWhereTheRunCommandStopped) {
    loadHaltAtThirdStep();
    runDialog("0\n1\n", runCommand);
    EXPECT_EQ(runDialog("CNT\n10\n", traceRun), prompts + cmarPair("002") + cmarPair("003") + haltLine +
                                                   stepsUsedLine(2));
}

using TraceRunFiles = FreshMachineScratchDirTest;

TEST_F(TraceRunFiles, ListingGoesToTheFileAndMessagesStayOnTheConsole) {
    storeCM(0, nopWord());
    storeCM(1, nopWord());
    storeCM(2, nopWord());
    storeCM(3, jumpWord(0));
    runDialog("trace.lst\nY\n", fileCommand);
    ASSERT_TRUE(listingFileOpen);
    runDialog("S\n2\n\n\n", breakPointDialog);
    runDialog("S\nR1\n\n\n", traceItemDialog);
    machine.R[1] = 0x0042;
    std::string out = runDialog("G\n0\n-12345\n\n", traceCommand);
    EXPECT_EQ(out, goLine + prompts + traceNoLimitLine + " SAVING TO DISK\n BREAK !! AT 002\n" + haltLine +
                       stepsUsedLine(2) + endDialog);
    // On disk as soon as the run has ended, the file still open.
    EXPECT_EQ(readFile("trace.lst"), "CMAR  R1  \r\n001  0042 \r\nCMAR  R1  \r\n002  0042 \r\n");
    // Back to the console with F DISPLAY: no opening line, listing on the console.
    runDialog("DISPLAY\nY\n", fileCommand);
    EXPECT_EQ(runDialog("CNT\n1\n", traceRun), prompts + "CMAR  R1  \n003  0042 \n" + haltLine + exhaustedLine);
}

}  // namespace
