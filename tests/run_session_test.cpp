// Whole console sessions: a microprogram loaded with L, break points, runs
// continued with CNT and a trace run into the listing file, in-process and
// through the real program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/hex.h"
#include "tests/run_helpers.h"
#include "tests/session.h"

namespace {

class RunSessionTranscripts : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // 000 and 001 do nothing, 002 halts, 003 jumps back to 000.
        std::string image = "CM\r\n";
        const uint64_t words[] = {nopWord(), nopWord(), haltWord(), jumpWord(0)};
        for (int a = 0; a < 4; ++a) image += formatHex3(unsigned(a)) + "  " + formatCMWord(words[a]) + "\r\n";
        writeFile("prog.cm", image);
    }
};

const std::string sessionInput =
    "L\nprog.cm\nY\n"
    "B\nS\n1\n\n\n"
    "R\n0\n10\n"
    "R\nCNT\n10\n"
    "F\ntrace.lst\nY\n"
    "T\nD\nS\nR0\n\n\nG\nCNT\n2\n.\n"
    "E\n";

const std::string sessionOutput =
    startupText +
    ">>LOAD\n  FILE NAME=?   LOAD FILE=prog.cm\n   OK ?(Y/N): LOADED TO CM\n"
    ">>BREAK POINT\n  B?SET\n   ADRS ?   ADRS ?  B?\r\n"
    ">>RUN\n CMAR=? MAX STEP=?" + runOpening + " BREAK !! AT 001\n" + progressText(1) +
    runClosing(stepsUsedLine(1)) +
    ">>RUN\n CMAR=? MAX STEP=?" + runOpening + progressTexts(1, 2) + runClosing(stepsUsedLine(2)) +
    ">>FILE \n   FILE NAME=?   NEW OUTPUT FILE=trace.lst\n   OK ?Y\n"
    ">>TRACE\n  T?DEVICE\n   TD?SET\n    DEVICE ?    DEVICE ?   TD?\r\n"
    "  T?GO\n CMAR=? MAX STEP=? SAVING TO DISK\n BREAK !! AT 001\n" + haltLine + exhaustedLine +
    "  T?.\n>>" + endText;

// Continued at 003: the jump to 000 is listed, then 000 runs and reaches
// the break address; the limit of 2 is used up by the same step.
const std::string listingFile = "CMAR  R0  \r\n000  0000 \r\nCMAR  R0  \r\n001  0000 \r\n";

TEST_F(RunSessionTranscripts, LoadBreakRunContinueAndTraceToTheListingFile) {
    EXPECT_EQ(runSession(sessionInput), sessionOutput);
    EXPECT_EQ(readFile("trace.lst"), listingFile);
}

TEST_F(RunSessionTranscripts, TheRealProgramWritesTheSameBytes) {
    int status = -1;
    EXPECT_EQ(runProgram(sessionInput, &status), sessionOutput);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("trace.lst"), listingFile);
}

}  // namespace
