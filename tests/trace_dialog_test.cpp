// The T command's dialogs: "  T?", the trace-point dialog "   TA?" and the
// trace item dialog "   TD?" with its header line.
#include <gtest/gtest.h>

#include <string>

#include "console/selector.h"
#include "debug/trace.h"
#include "tests/run_helpers.h"
#include "tests/session.h"

namespace {

const std::string tPrompt = "  T?";
const std::string taPrompt = "   TA?";
const std::string tdPrompt = "   TD?";
const std::string adrsPrompt = "    ADRS ?";
const std::string devicePrompt = "    DEVICE ?";
const std::string tHelp = "Please key in A)ddress, G)o, D)evice or \".\"(end)\n";
const std::string pointHelp = "Please key in S)et, R)eset, D)isplay or \".\"(end)\n";
const std::string fullHeader =
    "CMAR MAR  C   PC   IR  ZNCOCT FSR  R0   R1   R2   R3   R4   R5   R6   R7  LBUS RBUS ABUS SBUS IOBUS \n";
const std::string unknownDeviceReport = errorReport(7, " ILLEGAL INPUT COMMAND OR DATA !");

// The tests of the dialogs through whole sessions; the one that looks at
// the trace-point mode in this process after its session is apart.
using TraceDialogTranscripts = FreshMachineTest;
using TraceDialog = FreshMachineTest;

TEST_F(TraceDialogTranscripts, TraceCommandChoicesAndEnd) {
    std::string out = runSession("T\nx\na\n\nd\n.\n.\nT\n\nE\n");
    EXPECT_EQ(out, startupText + ">>TRACE\n" + tPrompt + "X" + tHelp + tPrompt + "ADDRESS\n" + taPrompt + "\r\n" +
                       tPrompt + "DEVICE\n" + tdPrompt + ".\n" + tPrompt + ".\n>>TRACE\n" + tPrompt + "\r\n>>" +
                       endText);
}

TEST_F(TraceDialogTranscripts, TracePointsSetResetDisplay) {
    // Entry order, not address order; duplicates take two entries and one
    // reset frees both; "." and an empty answer leave "    ADRS ?".
    std::string out = runDialog("S\n20\n10\n20\n.\nD\nR\n20\n\nD\nx\n\n", tracePointDialog);
    EXPECT_EQ(out, taPrompt + "SET\n" + adrsPrompt + adrsPrompt + adrsPrompt + adrsPrompt + taPrompt + "DISPLAY\n" +
                       "     020\n     010\n     020\n" + taPrompt + "RESET\n" + adrsPrompt + adrsPrompt + taPrompt +
                       "DISPLAY\n     010\n" + taPrompt + "X" + pointHelp + taPrompt + "\r\n");
    EXPECT_TRUE(tracePointMode);
}

TEST_F(TraceDialogTranscripts, EleventhTracePointIsRefused) {
    std::string out = runDialog("S\n1\n2\n3\n4\n5\n6\n7\n8\n9\nA\nB\n\nD\n.\n", tracePointDialog);
    std::string expected = taPrompt + "SET\n";
    for (int i = 0; i < 11; ++i) expected += adrsPrompt;
    expected += errorReport(16, " THE NUMBER OF TRACE POINT IS OVERFLOW") + adrsPrompt + taPrompt + "DISPLAY\n";
    for (const char* a : {"001", "002", "003", "004", "005", "006", "007", "008", "009", "00A"}) {
        expected += std::string("     ") + a + "\n";
    }
    expected += taPrompt + ".\n";
    EXPECT_EQ(out, expected);
}

TEST_F(TraceDialog, TracePointModeRule) {
    runDialog("D\n\n", tracePointDialog);
    EXPECT_FALSE(tracePointMode);
    // The entries are looked at when the dialog ends: a point set and reset
    // within one dialog leaves the flag clear.
    runDialog("S\n10\n\nR\n10\n\n\n", tracePointDialog);
    EXPECT_FALSE(tracePointMode);
    runDialog("S\n10\n\n\n", tracePointDialog);
    EXPECT_TRUE(tracePointMode);
    runDialog("R\n10\n\n\n", tracePointDialog);
    EXPECT_TRUE(tracePointMode);   // resetting every point leaves it set
    std::string out = runSession("T\nA\nS\n10\n\n\n\nI\nR\n\nT\nA\nD\n\n\nE\n");
    EXPECT_FALSE(tracePointMode);
    EXPECT_EQ(out.substr(out.rfind(">>TRACE")),
              ">>TRACE\n" + tPrompt + "ADDRESS\n" + taPrompt + "DISPLAY\n" + taPrompt + "\r\n" + tPrompt + "\r\n>>" +
                  endText);
}

TEST_F(TraceDialogTranscripts, ItemDisplayAfterStartIsCmarAlone) {
    EXPECT_EQ(runDialog("D\n\n", traceItemDialog), tdPrompt + "DISPLAY\nCMAR \n" + tdPrompt + "\r\n");
    EXPECT_EQ(traceItems, 1u << SelCMAR);
    EXPECT_EQ(traceRegisters, 0u);
}

TEST_F(TraceDialogTranscripts, ItemHelpStandsOnALineOfItsOwn) {
    EXPECT_EQ(runDialog("q\n.\n", traceItemDialog), tdPrompt + "Q\n" + pointHelp + tdPrompt + ".\n");
}

TEST_F(TraceDialogTranscripts, EverythingSelectedGivesTheHundredCharacterHeader) {
    std::string out = runDialog("S\n*\nb*\n\nD\n\n", traceItemDialog);
    EXPECT_EQ(out, tdPrompt + "SET\n" + devicePrompt + devicePrompt + devicePrompt + tdPrompt + "DISPLAY\n" +
                       fullHeader + tdPrompt + "\r\n");
    EXPECT_EQ(fullHeader.size(), 101u);
}

TEST_F(TraceDialogTranscripts, SelectionTable) {
    // Each row: the answers given to Set, then to Reset, from the initial
    // selection; and the header line that results.
    struct Case {
        const char* select;
        const char* deselect;
        const char* header;
    };
    const Case cases[] = {
        {"", "CMAR\n", ""},
        {"R5\nR2\n", "", "CMAR  R2   R5  "},
        {"R5\nR2\n", "r2\nR5\n", "CMAR "},
        {"B*\n", "RBUS\n", "CMAR LBUS ABUS SBUS IOBUS "},
        {"R*\n", "R3\n", "CMAR  R0   R1   R2   R4   R5   R6   R7  "},
        {"*\n", "R*\n", "CMAR MAR  C   PC   IR  ZNCOCT FSR "},
        {"*\nB*\n", "*\n", "LBUS RBUS ABUS SBUS IOBUS "},
        {"IOBUS\nflag\nPC\nc\n", "", "CMAR C   PC  ZNCOCT IOBUS "},
        {"FSR\nIR\nMAR\nSBUS\nABUS\nLBUS\nRBUS\n", "", "CMAR MAR   IR  FSR LBUS RBUS ABUS SBUS "},
        {"CM\nMM\nCMAR\n", "MM\n", "CMAR "},   // memories have no column
        {"R7\n", "R*\n", "CMAR "},
    };
    for (const Case& c : cases) {
        resetMachine();
        runDialog(std::string("S\n") + c.select + "\nR\n" + c.deselect + "\n\n", traceItemDialog);
        std::string out = runDialog("D\n\n", traceItemDialog);
        EXPECT_EQ(out, tdPrompt + "DISPLAY\n" + c.header + "\n" + tdPrompt + "\r\n")
            << "select " << c.select << " deselect " << c.deselect;
        // Item 0 stands exactly for "some general register is selected".
        EXPECT_EQ((traceItems & 1u) != 0, traceRegisters != 0) << c.select;
    }
}

TEST_F(TraceDialogTranscripts, UnknownDeviceIsReportedAndChangesNothing) {
    std::string out = runDialog("S\nR9\nR\nPC\n\n\n", traceItemDialog);
    EXPECT_EQ(out, tdPrompt + "SET\n" + devicePrompt + unknownDeviceReport + devicePrompt + unknownDeviceReport +
                       devicePrompt + devicePrompt + tdPrompt + "\r\n");
    EXPECT_EQ(traceItems, (1u << SelCMAR) | (1u << SelPC));
    EXPECT_EQ(traceRegisters, 0u);
}

using TraceDialogFilesTranscripts = FreshMachineScratchDirTest;

TEST_F(TraceDialogFilesTranscripts, ItemDisplayStaysOnTheConsoleWhileTheListingFileIsOpen) {
    std::string out = runSession("F\nlist.txt\nY\nT\nD\nD\n\n\nE\n");
    EXPECT_NE(out.find(tdPrompt + "DISPLAY\nCMAR \n" + tdPrompt), std::string::npos) << out;
    EXPECT_EQ(readFile("list.txt"), "");
}

}  // namespace
