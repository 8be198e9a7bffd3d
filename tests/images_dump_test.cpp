// The D command and the listing file chosen by the F command: register and
// bus lines, memory listings, and where each listing goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/session.h"

namespace {

// The reports are compared byte for byte, including the empty line after each and the blank before
// the line end of errors 3 and 4.
const std::string error3 = "\nERROR  3 OUT OF MM ADDRESS LIMIT (0-3FF) ! \n\n";
const std::string error4 = "\nERROR  4 OUT OF CM ADDRESS LIMIT (0-3FF) ! \n\n";
const std::string error17 = "\nERROR 17 I/O ERROR !\n\n";
// This is 74 characters, as long as the value line under it, which also ends in a blank; the bus
// lines below have no trailing blank.
const std::string registerHeader =
    "CMAR MAR  C   PC   IR  ZNCOCT FSR  R0   R1   R2   R3   R4   R5   R6   R7  ";
const std::string zeroRegisters =
    "000  0000 00 0000 0000 000000  0  0000 0000 0000 0000 0000 0000 0000 0000 ";
const std::string busHeader = "LBUS RBUS ABUS SBUS IOBUS";
const std::string zeroBuses = "0000 0000 0000 0000 0000";
const std::string dumpHelp = " Please key in R)eg, B)us, C)m, M)m or \".\"(end)";
// The typed addresses are not echoed, so on the console the first listed word follows the END ADRS
// prompt on the same line.
const std::string ranges = "    START ADRS ?    END   ADRS ?";

// This fits a session whose only command before E is one D dialog: the start-up text, the dialog,
// then the final prompt and the end text.
std::string dumpTranscript(const std::string& dialog) { return startupText + ">>DUMP\n" + dialog + ">>" + endText; }

// Confirmed F command for `name`.
std::string fileDialog(const std::string& name, const std::string& echo = "Y") {
    // The OK answer is echoed as its first letter in upper case, so "y" and "yes" both show Y; an
    // empty answer echoes a CR.
    return ">>FILE \n   FILE NAME=?   NEW OUTPUT FILE=" + name + "\n   OK ?" + echo + "\n";
}

// Sub-commands go by their first letter in either case; an empty answer ends the dialog and is
// echoed as a CR.
TEST(DumpCommandTranscripts, RegistersAndBusesOfTheInitialState) {
    EXPECT_EQ(registerHeader.size(), 74u);
    EXPECT_EQ(zeroRegisters.size(), 74u);
    EXPECT_EQ(runSession("D\nr\nB\n\nE\n"), dumpTranscript("  D?REG\n" + registerHeader + "\n" + zeroRegisters +
                                                          "\n  D?BUS\n" + busHeader + "\n" + zeroBuses + "\n  D?\r\n"));
}

TEST(DumpCommandTranscripts, DialogAnswers) {
    EXPECT_EQ(runSession("D\nx\nREGISTERS\n?\n.\nE\n"),
              dumpTranscript("  D?X" + dumpHelp + "\n  D?REG\n" + registerHeader + "\n" + zeroRegisters + "\n  D??" +
                             dumpHelp + "\n  D?.\n"));
    // A blank is no sub-command; the end of the input ends the dialog like an empty answer.
    EXPECT_EQ(runSession("D\n r\n"), dumpTranscript("  D? " + dumpHelp + "\n  D?\r\n"));
}

// Register and bus lines with every field holding a distinct value; the
// values are set through the machine state and the dump shows them.
TEST(DumpCommandTranscripts, FieldsOfTheRegisterAndBusLines) {
    // FLAG takes six answers, shown in the same order as ZNCOCT 010100. FSR typed as FFF6 shows
    // only its lowest digit, 6.
    std::string out = runSession(
        "C\nCMAR\n3FF\nMAR\n0201\nC\nA5\nPC\nFFFF\nIR\n0F0F\nFSR\nFFF6\n"
        "R0\n0001\nR1\n0010\nR2\n0100\nR3\n1000\nR4\nABCD\nR5\nEF01\nR6\n2345\nR7\n6789\n"
        "LBUS\n1111\nRBUS\n2222\nABUS\n3333\nSBUS\n4444\nIOBUS\n5555\n"
        "FLAG\n0\n1\n0\n1\n0\n0\n.\n"
        "D\nR\nB\n.\nE\n");
    std::string expected =
        "  D?REG\n" + registerHeader + "\n" +
        "3FF  0201 A5 FFFF 0F0F 010100  6  0001 0010 0100 1000 ABCD EF01 2345 6789 \n"
        "  D?BUS\n" + busHeader + "\n" +
        "1111 2222 3333 4444 5555\n"
        "  D?.\n>>" + endText;
    // Only the tail is compared, since the C dialog before it is not under test. The size check
    // keeps substr from getting a start past the end, which would throw.
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(out.substr(out.size() - expected.size()), expected);
}

TEST(DumpCommandTranscripts, MemoryRanges) {
    struct Case {
        const char* answers;   // after the sub-command letter
        std::string listing;   // what follows the address prompts
    };
    // An empty START answer stops before the END prompt, and an empty END answer lists nothing. An
    // END past the limit is refused even when START is in range.
    const Case cases[] = {
        {"C\n3FE\n3FF\n", ranges + "     3FE:0000000000\n     3FF:FFFFFFFFFF\n"},
        {"C\n3FF\n3FF\n", ranges + "     3FF:FFFFFFFFFF\n"},
        {"C\n0400\n0401\n", ranges + "     040:0000000000\n"},   // three characters count: 040
        {"C\n005\n004\n", ranges},                                  // end below start: nothing
        {"C\n3FF\n400\n", ranges + error4},
        {"C\nFFF\n000\n", ranges + error4},
        {"C\n\n", "    START ADRS ?"},
        {"C\n001\n\n", ranges},
        {"M\n03FF\n03FF\n", ranges + "     03FF:ABCD\n"},
        {"M\n3FD\n3FF\n", ranges + "     03FD:0000\n     03FE:0000\n     03FF:ABCD\n"},
        {"M\n0400\n0400\n", ranges + error3},   // one report: start checked first
        {"M\n0000\nFFFF\n", ranges + error3},
        {"M\n8000\n0000\n", ranges + error3},
        {"M\n0002\n0001\n", ranges},
    };
    for (const Case& c : cases) {
        // Every case first stores FFFFFFFFFF at CM 3FF and ABCD at MM 03FF, so listings that reach
        // the last address show non-zero words. The empty line ends the C dialog, and "." ends D.
        std::string input = "C\nCM\n3FF\nFFFFFFFFFF\nMM\n03FF\nABCD\n\nD\n" + std::string(c.answers) + ".\nE\n";
        std::string out = runSession(input);
        std::string letter = c.answers[0] == 'C' ? "CM" : "MM";
        std::string expected = ">>DUMP\n  D?" + letter + "\n" + c.listing + "  D?.\n>>" + endText;
        ASSERT_GE(out.size(), expected.size()) << c.answers;
        EXPECT_EQ(out.substr(out.size() - expected.size()), expected) << c.answers;
    }
}

class ListingFileTranscripts : public ScratchDirTest {};

// Words are stored in CM 001, MM 0002 and R5 before the F command, so the file shows set values.
// The D answers then give two words, one word, an empty range and a refused range.
TEST_F(ListingFileTranscripts, DumpsGoToTheFileWithCRLF) {
    std::string out = runSession(
        "C\nCM\n001\n123456789A\n.\nMM\n0002\nBEEF\n.\nR5\n5555\n\n"
        "F\nlist.txt\ny\n"
        "D\nR\nB\nC\n001\n002\nM\n0002\n0002\nM\n0003\n0002\nC\n400\n000\n.\nE\n");
    std::string expected = fileDialog("list.txt") +
                           ">>DUMP\n"
                           "  D?REG\n SAVING TO DISK\n"
                           "  D?BUS\n SAVING TO DISK\n"
                           "  D?CM\n" + ranges + " SAVING TO DISK\n"
                           "  D?MM\n" + ranges + " SAVING TO DISK\n"
                           "  D?MM\n" + ranges + " SAVING TO DISK\n"   // end below start: nothing listed
                           "  D?CM\n" + ranges + error4 +                // refused: no note
                           "  D?.\n>>" + endText;
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(out.substr(out.size() - expected.size()), expected);
    // The file gets the console's lines with CRLF line ends, and its memory lines lack the
    // five-blank indent that the console gives them.
    EXPECT_EQ(readFile("list.txt"),
              registerHeader + "\r\n" +
                  "000  0000 00 0000 0000 000000  0  0000 0000 0000 0000 0000 5555 0000 0000 \r\n" + busHeader +
                  "\r\n" + zeroBuses + "\r\n" +
                  "001:123456789A\r\n002:0000000000\r\n"
                  "0002:BEEF\r\n");
}

// After DISPLAY the bus listing is shown on the console again, and a.txt keeps the register
// listing written before the switch.
TEST_F(ListingFileTranscripts, DisplayReturnsListingsToTheConsole) {
    std::string out = runSession("F\na.txt\nY\nD\nR\n.\nF\nDISPLAY\ny\nD\nB\n.\nE\n");
    EXPECT_EQ(out, startupText + fileDialog("a.txt") + ">>DUMP\n  D?REG\n SAVING TO DISK\n  D?.\n" +
                       fileDialog("DISPLAY") + ">>DUMP\n  D?BUS\n" + busHeader + "\n" + zeroBuses + "\n  D?.\n>>" +
                       endText);
    EXPECT_EQ(readFile("a.txt"), registerHeader + "\r\n" + zeroRegisters + "\r\n");
    EXPECT_FALSE(std::filesystem::exists("DISPLAY"));
}

// Opening b.txt ends the listing in a.txt without changing what a.txt holds.
TEST_F(ListingFileTranscripts, SwitchingFilesAndReusingAName) {
    runSession("F\na.txt\ny\nD\nR\n.\nF\nb.txt\ny\nD\nB\n.\nE\n");
    EXPECT_EQ(readFile("a.txt"), registerHeader + "\r\n" + zeroRegisters + "\r\n");
    EXPECT_EQ(readFile("b.txt"), busHeader + "\r\n" + zeroBuses + "\r\n");
    // The same name again empties the file and starts it anew.
    runSession("F\na.txt\ny\nD\nB\n.\nF\na.txt\ny\nD\nB\n.\nE\n");
    EXPECT_EQ(readFile("a.txt"), busHeader + "\r\n" + zeroBuses + "\r\n");
}

// An empty name ends F at once. An empty, "n" or "N" confirmation keeps the current file, so the
// register listing goes to x.txt, which was opened by "yes", and y.txt is never created.
TEST_F(ListingFileTranscripts, AnswersThatChangeNothing) {
    std::string out = runSession("F\n\nF\nx.txt\n\nF\nx.txt\nn\nF\nx.txt\nyes\nF\ny.txt\nN\nD\nR\n.\nE\n");
    EXPECT_EQ(out, startupText + ">>FILE \n   FILE NAME=?" + fileDialog("x.txt", "\r") + fileDialog("x.txt", "N") +
                       fileDialog("x.txt") + fileDialog("y.txt", "N") + ">>DUMP\n  D?REG\n SAVING TO DISK\n  D?.\n>>" +
                       endText);
    EXPECT_EQ(readFile("x.txt"), registerHeader + "\r\n" + zeroRegisters + "\r\n");
    EXPECT_FALSE(std::filesystem::exists("y.txt"));
}

TEST_F(ListingFileTranscripts, NamesAreTakenAsTyped) {
    // Lower-case display and a blank before DISPLAY are file names; long names are cut to 14.
    runSession("F\ndisplay\ny\nD\nR\n.\nF\n DISPLAY\ny\nD\nB\n.\nF\nlisting-of-today.txt\ny\nD\nB\n.\nE\n");
    EXPECT_EQ(readFile("display"), registerHeader + "\r\n" + zeroRegisters + "\r\n");
    EXPECT_EQ(readFile(" DISPLAY"), busHeader + "\r\n" + zeroBuses + "\r\n");
    EXPECT_EQ(readFile("listing-of-tod"), busHeader + "\r\n" + zeroBuses + "\r\n");
}

// INITIALIZE of CM or MM keeps the listing file, but REG closes it, so the later register listing
// is back on the console. With A, nothing of the bus dump reaches all.txt, which F left empty.
TEST_F(ListingFileTranscripts, InitializeOfTheRegistersClosesIt) {
    std::string out = runSession(
        "F\nkeep.txt\ny\nI\nC\nM\n.\nD\nB\n.\n"   // CM and MM leave it open
        "I\nR\n.\nD\nR\n.\nE\n");                 // REG closes it
    EXPECT_EQ(out, startupText + fileDialog("keep.txt") + ">>INITIALIZE\n  I?CM\n  I?MM\n  I?\n" +
                       ">>DUMP\n  D?BUS\n SAVING TO DISK\n  D?.\n" + ">>INITIALIZE\n  I?REG\n  I?\n" +
                       ">>DUMP\n  D?REG\n" + registerHeader + "\n" + zeroRegisters + "\n  D?.\n>>" + endText);
    EXPECT_EQ(readFile("keep.txt"), busHeader + "\r\n" + zeroBuses + "\r\n");

    runSession("F\nall.txt\ny\nI\nA\n.\nD\nB\n.\nE\n");
    EXPECT_EQ(readFile("all.txt"), "");
}

// A failed F still closes the file opened before it, so old.txt stays empty and the bus listing
// goes to the console. A name holding a NUL byte fails as a whole and creates no file "a".
TEST_F(ListingFileTranscripts, FileThatCannotBeCreated) {
    std::string nulName("a\0b", 3);
    std::string out = runSession("F\nold.txt\ny\nF\nno/dir/x\ny\nD\nB\n.\nF\n" + nulName + "\ny\nE\n");
    EXPECT_EQ(out, startupText + fileDialog("old.txt") + fileDialog("no/dir/x") + error17 + ">>DUMP\n  D?BUS\n" +
                       busHeader + "\n" + zeroBuses + "\n  D?.\n" + fileDialog(nulName) + error17 + ">>" + endText);
    EXPECT_EQ(readFile("old.txt"), "");   // closed before the new name was tried
    EXPECT_FALSE(std::filesystem::exists("a"));
}

// Run through the program itself, lower-case commands are taken, the file lists MM words with
// four-digit addresses, and a "." at the command prompt ends the program with exit status 0.
TEST_F(ListingFileTranscripts, ThroughTheProgram) {
    int status = -1;
    std::string out = runProgram("f\nprog.lst\ny\nd\nm\n0\n1\n.\n.\n", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, startupText + fileDialog("prog.lst") + ">>DUMP\n  D?MM\n" + ranges + " SAVING TO DISK\n  D?.\n" +
                       ">>\bEND\n   TORIX-5 TERMINATED \n");
    EXPECT_EQ(readFile("prog.lst"), "0000:0000\r\n0001:0000\r\n");
}

}  // namespace
