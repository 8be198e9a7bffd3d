// The B dialog (set, reset, display, the eleventh point), the rule for
// breakCheckEnabled and the break check itself.
#include <gtest/gtest.h>

#include <string>

#include "console/console_io.h"
#include "debug/break_points.h"
#include "machine/machine_state.h"
#include "tests/run_helpers.h"
#include "tests/session.h"

namespace {

const std::string breakEcho = ">>BREAK POINT\n";
const std::string bPrompt = "  B?";
const std::string adrsPrompt = "   ADRS ?";
const std::string bHelp = "Please key in S)et, R)eset, D)isplay or \".\"(end)\n";
// The report the dialog writes when an S answer finds all ten entries in use.
const std::string overflowReport = errorReport(15, " THE NUMBER OF BREAK POINT IS OVERFLOW");

// Builds the D listing: five blanks and the three-digit address per entry in use, given in table
// index order.
std::string displayLines(std::initializer_list<const char*> addresses) {
    std::string text;
    for (const char* a : addresses) text += std::string("     ") + a + "\n";
    return text;
}

// Entries 0-2 take 10, 20 and 30; resetting 20 frees entry 1, and 40 then lands there, so D lists
// 010, 040, 030 by index, not by the order the points were set.
TEST(BreakPointDialog, FreedEntryIsReusedFirst) {
    std::string out = runSession("B\nS\n10\n20\n30\n\nR\n20\n.\nS\n40\n\nD\n.\nE\n");
    EXPECT_EQ(out, startupText + breakEcho + bPrompt + "SET\n" + adrsPrompt + adrsPrompt + adrsPrompt +
                       adrsPrompt + bPrompt + "RESET\n" + adrsPrompt + adrsPrompt + bPrompt + "SET\n" +
                       adrsPrompt + adrsPrompt + bPrompt + "DISPLAY\n" + displayLines({"010", "040", "030"}) +
                       bPrompt + ".\n>>" + endText);
}

TEST(BreakPointDialog, EchoesAndHelp) {
    // Break points live in shared machine state, so each dialog test starts from a reset machine.
    resetMachine();
    // Lower-case letters work; an empty answer echoes the CR byte; any other
    // character gets the reminder behind its echo.
    std::string out = runDialog("s\n\nr\n\nd\nx\n \n\n", breakPointDialog);
    EXPECT_EQ(out, bPrompt + "SET\n" + adrsPrompt + bPrompt + "RESET\n" + adrsPrompt + bPrompt + "DISPLAY\n" +
                       bPrompt + "X" + bHelp + bPrompt + " " + bHelp + bPrompt + "\r\n");
    // A "." answer ends the dialog and is echoed as itself.
    EXPECT_EQ(runDialog(".\n", breakPointDialog), bPrompt + ".\n");
    // The end of the console input ends the dialog as an empty answer does.
    EXPECT_EQ(runDialog("S\n10\n", breakPointDialog), bPrompt + "SET\n" + adrsPrompt + adrsPrompt + bPrompt + "\r\n");
}

TEST(BreakPointDialog, DuplicatesUseTwoEntriesAndOneResetFreesBoth) {
    resetMachine();
    // Setting 10 twice fills two entries; a single R of 10 frees every entry that matches, so the
    // second D lists nothing.
    std::string out = runDialog("S\n10\n10\n\nD\nR\n10\n\nD\n\n", breakPointDialog);
    EXPECT_EQ(out, bPrompt + "SET\n" + adrsPrompt + adrsPrompt + adrsPrompt + bPrompt + "DISPLAY\n" +
                       displayLines({"010", "010"}) + bPrompt + "RESET\n" + adrsPrompt + adrsPrompt + bPrompt +
                       "DISPLAY\n" + bPrompt + "\r\n");
    EXPECT_FALSE(breakPoints[0].used);
    EXPECT_FALSE(breakPoints[1].used);
}

TEST(BreakPointDialog, EleventhPointIsRefused) {
    resetMachine();
    // Ten answers fill all entries; B0 is the eleventh and is refused. R 50 frees entry 4 and the
    // later S B0 takes it, so 0B0 shows fifth in the last listing.
    std::string input = "S\n10\n20\n30\n40\n50\n60\n70\n80\n90\nA0\nB0\n\nD\nR\n50\n\nS\nB0\n\nD\n\n";
    std::string out = runDialog(input, breakPointDialog);
    std::string expected = bPrompt + "SET\n";
    // One prompt for each accepted address; the eleventh prompt is followed by the report, then a
    // fresh prompt reads the empty answer.
    for (int i = 1; i <= 10; ++i) expected += adrsPrompt;
    expected += adrsPrompt + overflowReport + adrsPrompt + bPrompt + "DISPLAY\n" +
                displayLines({"010", "020", "030", "040", "050", "060", "070", "080", "090", "0A0"}) + bPrompt +
                "RESET\n" + adrsPrompt + adrsPrompt + bPrompt + "SET\n" + adrsPrompt + adrsPrompt + bPrompt +
                "DISPLAY\n" + displayLines({"010", "020", "030", "040", "0B0", "060", "070", "080", "090", "0A0"}) +
                bPrompt + "\r\n";
    EXPECT_EQ(out, expected);
}

TEST(BreakPointDialog, AddressesAreWhatParseHex3Gives) {
    resetMachine();
    // 1FF3 -> 1FF (three characters count); 3 -> 003; X and 1a -> 000;
    // FFF is above CM and still stored.
    std::string out = runDialog("S\n1FF3\n3\nX\n1a\nFFF\n\nD\n\n", breakPointDialog);
    EXPECT_NE(out.find("DISPLAY\n" + displayLines({"1FF", "003", "000", "000", "FFF"}) + bPrompt), std::string::npos)
        << out;
    // A reset that matches nothing writes nothing and changes nothing.
    out = runDialog("R\n123\n\nD\n\n", breakPointDialog);
    EXPECT_EQ(out, bPrompt + "RESET\n" + adrsPrompt + adrsPrompt + bPrompt + "DISPLAY\n" +
                       displayLines({"1FF", "003", "000", "000", "FFF"}) + bPrompt + "\r\n");
}

TEST(BreakPointDialog, CheckEnabledRule) {
    resetMachine();
    // The flag is decided when the dialog ends: no point in use leaves it false.
    runDialog("D\n\n", breakPointDialog);
    EXPECT_FALSE(breakCheckEnabled);   // ended with no point in use
    runDialog("S\n10\n\n\n", breakPointDialog);
    EXPECT_TRUE(breakCheckEnabled);
    runDialog("R\n10\n\n\n", breakPointDialog);
    EXPECT_TRUE(breakCheckEnabled);    // resetting every point leaves it set
    // Initialize of the registers frees every point and clears the flag.
    std::string out = runSession("B\nS\n10\n\n\nI\nR\n\nB\nD\n\nE\n");
    // rfind takes the transcript of the last B command only.
    EXPECT_EQ(out.substr(out.rfind(breakEcho)), breakEcho + bPrompt + "DISPLAY\n" + bPrompt + "\r\n>>" + endText);
    EXPECT_FALSE(breakCheckEnabled);
}

TEST(BreakCheck, OneLinePerMatchingEntryInIndexOrder) {
    resetMachine();
    // Entries 0-3 hold 005, 007, 005 and FFF, so CMAR 5 matches two entries and writes two lines.
    runDialog("S\n5\n7\n5\nFFF\n\n\n", breakPointDialog);
    struct Case {
        int32_t cmar;
        std::string output;
        bool stop;
    };
    // CMAR is compared whole, not by its low twelve bits: 0x1005 would give 005 that way but
    // matches nothing, as does -1.
    const Case cases[] = {
        {5, " BREAK !! AT 005\n BREAK !! AT 005\n", true},
        {7, " BREAK !! AT 007\n", true},
        {6, "", false},
        {0xFFF, " BREAK !! AT FFF\n", true},
        {0x1000, "", false},   // the sequencer can leave CMAR above FFF
        {0x1005, "", false},
        {-1, "", false},
    };
    for (const Case& c : cases) {
        std::string out;
        // Output is captured into out and flushed before the comparison; the empty input string
        // gives the check nothing to read.
        consoleAttachStrings("", &out);
        // Cleared each case so that a stop requested in one case cannot pass for the next case's.
        machine.stopRequest = false;
        machine.CMAR = c.cmar;
        checkBreakPoints();
        consoleFlush();
        EXPECT_EQ(out, c.output) << "CMAR " << c.cmar;
        EXPECT_EQ(machine.stopRequest, c.stop) << "CMAR " << c.cmar;
    }
}

TEST(BreakCheck, ResetPointsNoLongerStop) {
    resetMachine();
    // Both entries for 5 are freed by the one reset, so the check at CMAR 5 writes nothing and
    // requests no stop.
    runDialog("S\n5\n5\n\nR\n5\n\n\n", breakPointDialog);
    std::string out;
    consoleAttachStrings("", &out);
    machine.stopRequest = false;
    machine.CMAR = 5;
    checkBreakPoints();
    consoleFlush();
    EXPECT_EQ(out, "");
    EXPECT_FALSE(machine.stopRequest);
}

}  // namespace
