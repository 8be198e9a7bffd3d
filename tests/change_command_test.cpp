// The C command: every device kind in one session, value answers and their
// parsers, the address checks, the CM and MM walks and the flag answers.
#include <gtest/gtest.h>

#include <string>

#include "console/change.h"
#include "console/console_io.h"
#include "machine/machine_state.h"
#include "tests/session.h"

namespace {

const std::string device = "   DEVICE ?";
const std::string error3 = "\nERROR  3 OUT OF MM ADDRESS LIMIT (0-3FF) ! \n\n";
const std::string error4 = "\nERROR  4 OUT OF CM ADDRESS LIMIT (0-3FF) ! \n\n";
const std::string error6 = "\nERROR  6 ILLEGAL CHARACTER !\n\n";
const std::string error7 = "\nERROR  7 ILLEGAL INPUT COMMAND OR DATA !\n\n";
const std::string flagPrompts =
    "    PLEASE KEY IN (0 OR 1)\n    ZER ?    NEG ?    CRY ?    OVR ?    CZ  ?    T   ?";

// A session that runs one C command on `answers` (which end the command).
std::string changeSession(const std::string& answers) { return runSession("C\n" + answers + "E\n"); }
std::string changeTranscript(const std::string& dialog) {
    return startupText + ">>CHANGE \n" + dialog + ">>" + endText;
}

TEST(ChangeCommand, EveryDeviceKindThenDump) {
    std::string input =
        "C\n"
        "R0\n1234\n"
        "r7\nFEDC\n"
        "PC\n8001\n"
        "IR\nEC01\n"
        "LBUS\n0102\n"
        "RBUS\n0304\n"
        "ABUS\n0506\n"
        "SBUS\n0708\n"
        "IOBUS\n090A\n"
        "FSR\n000B\n"
        "C\n7f\n"
        "CMAR\n2A5\n"
        "MAR\n03FF\n"
        "FLAG\n1\n0\n1\n0\n1\n1\n"
        "CM\n010\n123456789A\n.\n"
        "MM\n0020\nBEEF\n\n"
        "*\nR*\nB*\nXYZ\n"
        ".\n"
        "D\nR\nB\nC\n010\n011\nM\n0020\n0021\n.\n"
        "E\n";
    std::string expected = startupText + ">>CHANGE \n";
    for (int i = 0; i < 9; ++i) expected += device + "    0000->";   // R0 R7 PC IR and the five buses
    expected += device + "    0->";     // FSR: its last digit
    expected += device + "    00->";    // C
    expected += device + "    000->";   // CMAR
    expected += device + "    0000->";  // MAR
    expected += device + flagPrompts;
    expected += device + "    FROM ADRS ?     010:0000000000->     011:0000000000->";
    expected += device + "    FROM ADRS ?     0020:0000->     0021:0000->";
    expected += device + device + device;   // "*", "R*" and "B*" change nothing
    expected += device + error7;
    expected += device;
    expected +=
        ">>DUMP\n"
        "  D?REG\n"
        "CMAR MAR  C   PC   IR  ZNCOCT FSR  R0   R1   R2   R3   R4   R5   R6   R7  \n"
        "2A5  03FF 7F 8001 EC01 101011  B  1234 0000 0000 0000 0000 0000 0000 FEDC \n"
        "  D?BUS\n"
        "LBUS RBUS ABUS SBUS IOBUS\n"
        "0102 0304 0506 0708 090A\n"
        "  D?CM\n"
        "    START ADRS ?    END   ADRS ?     010:123456789A\n"
        "     011:0000000000\n"
        "  D?MM\n"
        "    START ADRS ?    END   ADRS ?     0020:BEEF\n"
        "     0021:0000\n"
        "  D?.\n"
        ">>" + endText;
    EXPECT_EQ(runSession(input), expected);

    const MachineState& m = machine;
    EXPECT_EQ(m.R[0], 0x1234);
    EXPECT_EQ(m.R[7], 0xFEDC);
    EXPECT_EQ(m.PC, 0x8001);
    EXPECT_EQ(m.IR, 0xEC01);
    EXPECT_EQ(m.LBUS, 0x0102);
    EXPECT_EQ(m.RBUS, 0x0304);
    EXPECT_EQ(m.ABUS, 0x0506);
    EXPECT_EQ(m.SBUS, 0x0708);
    EXPECT_EQ(m.IOBUS, 0x090A);
    EXPECT_EQ(m.FSR, 0x000B);
    EXPECT_EQ(m.C, 0x7F);
    EXPECT_EQ(m.CMAR, 0x2A5);
    EXPECT_EQ(m.MAR, 0x03FF);
    EXPECT_EQ(m.ZER, 1);
    EXPECT_EQ(m.NEG, 0);
    EXPECT_EQ(m.CRY, 1);
    EXPECT_EQ(m.OVR, 0);
    EXPECT_EQ(m.CZ, 1);
    EXPECT_EQ(m.T, 1);
    EXPECT_EQ(m.CM[0x10], 0x123456789Aull);
    // The decoded copy follows the stored word.
    EXPECT_EQ(m.decodedCM[0x10].LSRC, 0x1);
    EXPECT_EQ(m.decodedCM[0x10].ADRS, 0x09A);
    EXPECT_EQ(m.CM[0x11], 0u);
    EXPECT_EQ(m.MM[0x20], 0xBEEF);
    EXPECT_EQ(m.MM[0x21], 0);
}

TEST(ChangeCommand, EmptyAnswersKeepValues) {
    std::string out = changeSession(
        "R2\nABCD\nR2\n\n"
        "FSR\nFFF7\nFSR\n\n"
        "C\n3C\nC\n\n"
        "CMAR\n1FF\nCMAR\n\n"
        "MAR\n0123\nMAR\n\n"
        "\n");
    EXPECT_EQ(out, changeTranscript(device + "    0000->" + device + "    ABCD->" +   //
                                    device + "    0->" + device + "    7->" +         //
                                    device + "    00->" + device + "    3C->" +       //
                                    device + "    000->" + device + "    1FF->" +     //
                                    device + "    0000->" + device + "    0123->" + device));
    EXPECT_EQ(machine.R[2], 0xABCD);
    EXPECT_EQ(machine.FSR, 0xFFF7);
    EXPECT_EQ(machine.C, 0x3C);
    EXPECT_EQ(machine.CMAR, 0x1FF);
    EXPECT_EQ(machine.MAR, 0x0123);
}

// Value answers go through the fixed-width parsers: what they make of an
// answer is stored, and only C's parser complains about a character.
TEST(ChangeCommand, ValueAnswersAndTheirParsers) {
    struct Case {
        const char* device;
        const char* answer;
        const char* shownAfter;   // the value the next visit shows
        bool error6Twice;
        bool error6Once;
    };
    const Case cases[] = {
        {"PC", "12 ", "0000", false, false},         // the trailing blank ends the number at once
        {"PC", "1a", "0000", false, false},          // lower case is no digit here
        {"PC", "1", "0001", false, false},
        {"PC", "123456", "1234", false, false},      // only four characters count
        {"PC", "x0F", "000F", false, false},
        {"FSR", "ABCD", "D", false, false},          // stored whole, shown by its last digit
        {"C", "ff", "FF", false, false},             // lower case counts for C
        {"C", "5", "05", false, false},
        {"C", "5G", "50", false, true},
        {"C", "  ", "00", true, false},
        {"C", "G5xyz", "05", false, true},           // only two characters count
        {"CMAR", "3FF0", "3FF", false, false},
        {"CMAR", " 3F", "03F", false, false},
        {"MAR", "12345", "1234", false, false},      // above 3FF: refused below
    };
    for (const Case& c : cases) {
        std::string dev = c.device;
        std::string out = changeSession(dev + "\n" + c.answer + "\n" + dev + "\n\n\n");
        std::string before = dev == "FSR" ? "0" : dev == "C" ? "00" : dev == "CMAR" ? "000" : "0000";
        std::string errors = c.error6Twice ? error6 + error6 : c.error6Once ? error6 : "";
        if (dev == "MAR") {
            EXPECT_EQ(out, changeTranscript(device + "    0000->" + error3 + device + "    0000->" + device)) << c.answer;
            continue;
        }
        EXPECT_EQ(out, changeTranscript(device + "    " + before + "->" + errors + device + "    " + c.shownAfter +
                                        "->" + device))
            << dev << " " << c.answer;
    }
}

TEST(ChangeCommand, CMARAndMARLimits) {
    EXPECT_EQ(changeSession("CMAR\n123\nCMAR\n400\nCMAR\n\n\n"),
              changeTranscript(device + "    000->" + device + "    123->" + error4 + device + "    123->" + device));
    EXPECT_EQ(machine.CMAR, 0x123);
    EXPECT_EQ(changeSession("MAR\n3FF\nMAR\n0400\nMAR\n8000\nMAR\n\n\n"),
              changeTranscript(device + "    0000->" + device + "    03FF->" + error3 + device + "    03FF->" + error3 +
                               device + "    03FF->" + device));
    EXPECT_EQ(machine.MAR, 0x3FF);
}

TEST(ChangeCommand, CMWalkEndsAfter3FF) {
    std::string out = changeSession("CM\n3FE\n0123456789AB\nfffff\n\n");
    EXPECT_EQ(out, changeTranscript(device + "    FROM ADRS ?     3FE:0000000000->     3FF:0000000000->" + error4 +
                                    device));
    EXPECT_EQ(machine.CM[0x3FE], 0x0123456789ull);   // ten of the twelve digits
    EXPECT_EQ(machine.CM[0x3FF], 0u);                // "fffff": no upper-case digit at the end
    EXPECT_EQ(machine.CM[0], 0u);
}

TEST(ChangeCommand, MMWalkEndsAfter3FF) {
    std::string out = changeSession("MM\n03FF\nFFFF\nMM\n3FE\n1\n2\n\n");
    EXPECT_EQ(out, changeTranscript(device + "    FROM ADRS ?     03FF:0000->" + error3 + device +
                                    "    FROM ADRS ?     03FE:0000->     03FF:FFFF->" + error3 + device));
    EXPECT_EQ(machine.MM[0x3FE], 0x0001);
    EXPECT_EQ(machine.MM[0x3FF], 0x0002);
    EXPECT_EQ(machine.MM[0], 0);
}

TEST(ChangeCommand, WalksEndOnDotOrEmptyAndRefuseBadStarts) {
    std::string out = changeSession(
        "CM\n000\nFFFFFFFFFF\n.123\n"      // "." ends the walk; the word shown stays
        "CM\n000\n\n"
        "CM\n400\n"                        // error 4, nothing shown
        "CM\n\n"                           // empty start: back to the selector
        "MM\n0400\nMM\n8000\nMM\nFFFF\n"   // error 3 each
        "MM\n0001\n.\n"
        "\n");
    EXPECT_EQ(out, changeTranscript(device + "    FROM ADRS ?     000:0000000000->     001:0000000000->" +  //
                                    device + "    FROM ADRS ?     000:FFFFFFFFFF->" +                       //
                                    device + "    FROM ADRS ?" + error4 +                                   //
                                    device + "    FROM ADRS ?" +                                            //
                                    device + "    FROM ADRS ?" + error3 +                                   //
                                    device + "    FROM ADRS ?" + error3 +                                   //
                                    device + "    FROM ADRS ?" + error3 +                                   //
                                    device + "    FROM ADRS ?     0001:0000->" + device));
    EXPECT_EQ(machine.CM[0], 0xFFFFFFFFFFull);
    EXPECT_EQ(machine.CM[1], 0u);
    EXPECT_EQ(machine.MM[1], 0);
}

// Flag answers: a decimal 0 or 1 taken exactly; anything else is error 7 and
// the flag keeps its value.
TEST(ChangeCommand, FlagAnswers) {
    struct Case {
        const char* answer;   // given to ZER, which is set to 1 first
        int result;
        bool error;
    };
    const Case cases[] = {
        {"0", 0, false},     {"-0", 0, false},    {"+0", 0, false},     {"000", 0, false},
        {"1", 1, false},     {"+1", 1, false},    {"01", 1, false},     {"0 1", 0, false},
        {"2", 1, true},      {"-1", 1, true},     {"65537", 1, true},   {"1x", 1, true},
        {"ten", 1, true},    {"-", 1, true},      {"0.", 1, true},      {"\t 0 rest", 0, false},
        {"\n \n0", 0, false},   // empty and blank lines are skipped without a new prompt
    };
    for (const Case& c : cases) {
        // First FLAG sets ZER to 1 and the others to 0; the second answers `answer` for ZER.
        std::string input = "FLAG\n1\n0\n0\n0\n0\n0\nFLAG\n" + std::string(c.answer) + "\n0\n0\n0\n0\n0\n\n";
        std::string out = changeSession(input);
        std::string secondZer = c.error ? error7 : "";
        std::string second = "    PLEASE KEY IN (0 OR 1)\n    ZER ?" + secondZer +
                             "    NEG ?    CRY ?    OVR ?    CZ  ?    T   ?";
        EXPECT_EQ(out, changeTranscript(device + flagPrompts + device + second + device)) << c.answer;
        EXPECT_EQ(machine.ZER, c.result) << c.answer;
    }
}

TEST(ChangeCommand, FlagsAtEndOfInputKeepTheirValues) {
    // All six prompts come although the input ends after the first answer.
    std::string out = runSession("C\nFLAG\n1\n1\n1\n1\n1\n1\n.\nC\nFLAG\n0");
    EXPECT_EQ(out, startupText + ">>CHANGE \n" + device + flagPrompts + device + ">>CHANGE \n" + device +
                       flagPrompts + device + ">>" + endText);
    EXPECT_EQ(machine.ZER, 0);
    // Nothing more to read: the other flags keep their values, and no error.
    EXPECT_EQ(machine.NEG, 1);
    EXPECT_EQ(machine.CRY, 1);
    EXPECT_EQ(machine.OVR, 1);
    EXPECT_EQ(machine.CZ, 1);
    EXPECT_EQ(machine.T, 1);
}

TEST(ChangeCommand, ThroughTheProgram) {
    int status = -1;
    std::string out = runProgram("c\r\npc\r\n0042\r\nflag\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n.\r\nd\r\nr\r\n.\r\ne\r\n", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, startupText + ">>CHANGE \n" + device + "    0000->" + device + flagPrompts + device +
                       ">>DUMP\n  D?REG\n"
                       "CMAR MAR  C   PC   IR  ZNCOCT FSR  R0   R1   R2   R3   R4   R5   R6   R7  \n"
                       "000  0000 00 0042 0000 111111  0  0000 0000 0000 0000 0000 0000 0000 0000 \n"
                       "  D?.\n>>" + endText);
}

}  // namespace
