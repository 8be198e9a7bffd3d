// Transcript tests of start-up, the command loop, the menu, shut-down,
// error reports and the I dialog.
#include <gtest/gtest.h>

#include <string>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/initialize.h"
#include "debug/break_points.h"
#include "debug/trace.h"
#include "machine/machine_state.h"
#include "tests/session.h"

namespace {

// The menu exactly as the M command writes it, byte for byte, after the echoed ">>MENU" line. The
// C)hange line holds three 0xA5 bytes, and the byte-count test below counts each of them as one
// byte.
const std::string menuText =
    "  COMMAND MENU FOR THE TORIX-5 SIMULATOR\n"
    "\n"
    "COMMAND             FUNCTION                        SUB COMMAND\n"
    "\n"
    " B)reak      set or reset some break-points      SET,RESET,DISPLAY,.,<CR>\n"
    " C)hange     change memory or register valu      CM,MM,CMAR,R0,\xA5\xA5\xA5\n"
    " D)ump       dump memory or register valu        REG,BUS,CM,MM,.,<CR>\n"
    " E)nd or \".\" end simulator and return to OS\n"
    " I)nitialize initialize system                   REG,CM,MM,ALL,.,<CR> \n"
    " L)oad       load program or data to MM or CM    \n"
    " M)enu       command menu\n"
    " R)un        simulator normal run\n"
    " F)ile       set output file for dump or trace\n"
    " S)ave       save MM or CM                       CM,MM,.,<CR>\n"
    " T)race      simulator trace run                 SET,RESET,DISPLAY,.,<CR>\n"
    "\n";

// The reminder written after a command line whose first character names no command. An empty line
// gets no reminder, only a fresh ">>" prompt.
const std::string helpText =
    " Please key in\n"
    "  B)reak,C)hange,D)ump,E)nd,F)ileset,I)nitialize,L)oad,M)enu,R)un,S)ave,T)race.\n";

// Only the first character of a line is looked at, in either case, so "end of it" and "e" end the
// session like "E". Input after the ending line is never read. "." ends with a backspace and "END"
// instead of the usual end text.
TEST(CommandLoopTranscripts, StartUpAndEnd) {
    EXPECT_EQ(runSession("E\n"), startupText + ">>" + endText);
    EXPECT_EQ(runSession("end of it\n"), startupText + ">>" + endText);
    EXPECT_EQ(runSession(".\n"), startupText + ">>\bEND\n   TORIX-5 TERMINATED \n");
    EXPECT_EQ(runSession("e\nM\n"), startupText + ">>" + endText);
}

// "m", "MENU" and "Mx" all show the menu, since only the first letter counts. " D" starts with a
// blank and so gets the reminder, like "X". The empty line gets only a second prompt, which is why
// ">>>>" appears before the end text.
TEST(CommandLoopTranscripts, MenuAndReminder) {
    std::string menu = ">>MENU\n" + menuText;
    EXPECT_EQ(runSession("M\nm\nMENU\nMx\nE\n"), startupText + menu + menu + menu + menu + ">>" + endText);
    EXPECT_EQ(runSession(" D\nX\n\nE\n"), startupText + ">>" + helpText + ">>" + helpText + ">>>>" + endText);
}

// The C)hange line is measured from its leading blank up to, but not including, its line feed.
TEST(CommandLoopTranscripts, MenuLineSixHasSixtySixBytes) {
    size_t start = menuText.find(" C)hange");
    size_t end = menuText.find('\n', start);
    EXPECT_EQ(end - start, 66u);
}

// Exhausted input ends the session as E would, with the same end text. A last line without a line
// feed ("M") is still run. The CR of "X\r\n" does not count as a second line, so only one reminder
// appears.
TEST(CommandLoopTranscripts, EndOfInputEndsLikeE) {
    EXPECT_EQ(runSession(""), startupText + ">>" + endText);
    EXPECT_EQ(runSession("M"), startupText + ">>MENU\n" + menuText + ">>" + endText);
    EXPECT_EQ(runSession("X\r\n"), startupText + ">>" + helpText + ">>" + endText);
}

// The built program, fed through its standard input, exits with status 0 whether "." ends the
// session or the input simply runs out.
TEST(CommandLoopTranscripts, RealProgramRunsASession) {
    int status = -1;
    EXPECT_EQ(runProgram("m\r\nQ\n.\n", &status),
              startupText + ">>MENU\n" + menuText + ">>" + helpText + ">>\bEND\n   TORIX-5 TERMINATED \n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(runProgram("", &status), startupText + ">>" + endText);
    EXPECT_EQ(status, 0);
}

// Clears stopRequest first, so that the caller can see that the action itself set it. Empty input
// means the action cannot read anything. The flush is needed before the captured output is
// complete.
std::string captureReport(void (*action)()) {
    std::string output;
    consoleAttachStrings("", &output);
    machine.stopRequest = false;
    action();
    consoleFlush();
    return output;
}

// Each report is a blank line, "ERROR", the number right-aligned in three columns, the message,
// and two line feeds. Two reports in a row each carry their own framing.
TEST(ErrorReports, LayoutAndStopRequest) {
    EXPECT_EQ(captureReport([] { reportError(ErrorCMAddress); }), "\nERROR  4 OUT OF CM ADDRESS LIMIT (0-3FF) ! \n\n");
    EXPECT_TRUE(machine.stopRequest);
    EXPECT_EQ(captureReport([] { reportError(ErrorStackOverflow); }),
              "\nERROR 14 CMAR STACK OVERFLOW (STACK DEPTH IS 8 LEVEL)\n\n");
    EXPECT_EQ(captureReport([] { reportError(ErrorKeyInSetResetDisplay); }),
              "\nERROR 10 PLEASE KEY IN \"SET\",\"RESET\",\"DISPLAY\" OR \".\" !\n\n");
    EXPECT_EQ(captureReport([] { reportError(ErrorKeyInRegBusCmMm); }),
              "\nERROR 11 PLEASE KEY IN \"REG\",\"BUS\",\"CM\",\"MM\" OR \".\" !\n\n");
    EXPECT_EQ(captureReport([] { reportError(ErrorIo); reportError(ErrorLoadFileFormat); }),
              "\nERROR 17 I/O ERROR !\n\n\nERROR  5 INVALID LOAD FILE FOMAT !\n\n");
}

// Indexed by error number. Slots 0, 10 and 11 are empty and skipped: 10 and 11 are checked in the
// test above, where their messages contain quotes.
TEST(ErrorReports, AllMessages) {
    const char* expected[] = {
        nullptr,
        " UNDEFINED MICRO INSTRUCTION CODE !",
        " CAN'T POPUP FROM EMPTY CMAR-STACK !",
        " OUT OF MM ADDRESS LIMIT (0-3FF) ! ",
        " OUT OF CM ADDRESS LIMIT (0-3FF) ! ",
        " INVALID LOAD FILE FOMAT !",
        " ILLEGAL CHARACTER !",
        " ILLEGAL INPUT COMMAND OR DATA !",
        " UNDEFINED I/O INSTRUCTION ON IR !",
        " UNDEFINED I/O DEVICE NO. ON IR !",
        nullptr,
        nullptr,
        " NO DATA ON I/O DEVICE !",
        " *** ILLEGAL COMMAND ***",
        " CMAR STACK OVERFLOW (STACK DEPTH IS 8 LEVEL)",
        " THE NUMBER OF BREAK POINT IS OVERFLOW",
        " THE NUMBER OF TRACE POINT IS OVERFLOW",
        " I/O ERROR !",
    };
    for (int n = 1; n <= 17; ++n) {
        if (expected[n] == nullptr) continue;
        std::string output;
        consoleAttachStrings("", &output);
        reportError(ErrorNumber(n));
        consoleFlush();
        char head[16];
        // The header %3d gives "\nERROR  4" for a one-digit number and "\nERROR 14" for a
        // two-digit one.
        std::snprintf(head, sizeof head, "\nERROR%3d", n);
        EXPECT_EQ(output, std::string(head) + expected[n] + "\n\n") << n;
    }
}

// Addresses 0 through 0x3FF pass and write nothing. Values outside that range, negatives included,
// return false and report error 3 for MM or error 4 for CM. Output is read only after a flush.
TEST(ErrorReports, AddressChecks) {
    bool result = false;
    std::string output;
    consoleAttachStrings("", &output);
    EXPECT_TRUE(checkMMAddress(0x3FF));
    EXPECT_TRUE(checkCMAddress(0));
    consoleFlush();
    EXPECT_EQ(output, "");
    result = checkMMAddress(0x400);
    consoleFlush();
    EXPECT_FALSE(result);
    EXPECT_EQ(output, "\nERROR  3 OUT OF MM ADDRESS LIMIT (0-3FF) ! \n\n");
    output.clear();
    EXPECT_FALSE(checkMMAddress(-1));
    EXPECT_FALSE(checkCMAddress(0xFFF));
    consoleFlush();
    EXPECT_EQ(output,
              "\nERROR  3 OUT OF MM ADDRESS LIMIT (0-3FF) ! \n\n"
              "\nERROR  4 OUT OF CM ADDRESS LIMIT (0-3FF) ! \n\n");
}

// Puts some non-initial values everywhere initRegisters or the clears act.
void disturbMachine() {
    // Every value is nonzero, and the register values differ from one another: R[1] becomes
    // 0x2222, which later tests check to see that registers were left alone.
    MachineState& m = machine;
    for (int i = 0; i < 8; ++i) m.R[i] = uint16_t(0x1111 * (i + 1));
    m.PC = 1;
    m.IR = 2;
    m.FSR = 3;
    m.MAR = 4;
    m.C = 5;
    m.CMAR = 6;
    m.LBUS = m.RBUS = m.ABUS = m.SBUS = m.IOBUS = 7;
    m.ZER = m.NEG = m.CRY = m.OVR = m.CZ = m.T = 1;
    m.memState = MemWrite;
    m.ioState = IoOutput;
    m.cmarStackDepth = 3;
    m.MIR = 0x123;
    m.microinstructionRan = true;
    m.MM[0x10] = 0xBEEF;
    storeCM(0x20, 0xAA1F0F1E01ull);
    breakPoints[2] = {true, 0x33};
    breakCheckEnabled = true;
    tracePoints[0] = {true, 0x44};
    tracePointMode = true;
    traceItems = 0xFFFF;
    traceRegisters = 0xFF;
}

// Also demands that MM[0x10] is zero and that break and trace points are unmarked. A true result
// after REG therefore means main memory and those tables were reset too. traceItems starts at bit
// 13 set, not at zero.
bool registersInitial() {
    const MachineState& m = machine;
    for (uint16_t r : m.R) {
        if (r != 0) return false;
    }
    return m.PC == 0 && m.IR == 0 && m.FSR == 0 && m.MAR == 0 && m.C == 0 && m.CMAR == 0 && m.LBUS == 0 &&
           m.RBUS == 0 && m.ABUS == 0 && m.SBUS == 0 && m.IOBUS == 0 && m.ZER == 0 && m.NEG == 0 &&
           m.CRY == 0 && m.OVR == 0 && m.CZ == 0 && m.T == 0 && m.memState == MemIdle && m.ioState == IoIdle &&
           m.cmarStackDepth == 0 && m.MIR == 0 && !m.microinstructionRan && m.MM[0x10] == 0 && !breakPoints[2].used && !breakCheckEnabled &&
           !tracePoints[0].used && !tracePointMode && traceItems == (1u << 13) && traceRegisters == 0;
}

// Runs the I dialog with `answers` on a disturbed machine.
std::string initializeWith(const std::string& answers) {
    std::string output;
    consoleAttachStrings(answers, &output);
    disturbMachine();
    initializeDialog();
    consoleFlush();
    return output;
}

// The lowercase "r" is taken as REG. Only CM keeps its disturbed word.
TEST(Initialize, RegDoesEverythingButCM) {
    EXPECT_EQ(initializeWith("r\n.\n"), "  I?REG\n  I?\n");
    EXPECT_TRUE(registersInitial());
    EXPECT_EQ(machine.CM[0x20], 0xAA1F0F1E01ull);
    EXPECT_EQ(breakPoints[2].address, 0x33);   // the address stays, only the mark is cleared
}

// Each initializeWith call disturbs the machine again, so CM holds its word once more during the
// MM case.
TEST(Initialize, CMAndMMClearOneMemoryEach) {
    EXPECT_EQ(initializeWith("C\n\n"), "  I?CM\n  I?\n");
    EXPECT_EQ(machine.CM[0x20], 0u);
    EXPECT_EQ(machine.decodedCM[0x20].LSRC, 0);
    EXPECT_EQ(machine.MM[0x10], 0xBEEF);
    EXPECT_EQ(machine.R[1], 0x2222);
    EXPECT_EQ(initializeWith("M\n"), "  I?MM\n  I?\n");
    EXPECT_EQ(machine.MM[0x10], 0);
    EXPECT_EQ(machine.CM[0x20], 0xAA1F0F1E01ull);
    EXPECT_EQ(machine.R[1], 0x2222);
}

// "RC" counts as REG by its first letter. "X" brings the reminder line, and "A" clears everything,
// CM included.
TEST(Initialize, AllAndOtherAnswers) {
    EXPECT_EQ(initializeWith("RC\nX\nA\n.\n"),
              "  I?REG\n  I?Please key in R)eg,C)m,M)m,A)ll or \".\"(end)\n  I?ALL\n  I?\n");
    EXPECT_TRUE(registersInitial());
    EXPECT_EQ(machine.CM[0x20], 0u);
}

TEST(Initialize, ThroughTheCommandLoop) {
    EXPECT_EQ(runSession("I\nq\n\nE\n"),
              startupText + ">>INITIALIZE\n  I?Please key in R)eg,C)m,M)m,A)ll or \".\"(end)\n  I?\n>>" + endText);
}

}  // namespace
