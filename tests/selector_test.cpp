// The "   DEVICE ?" selector: every answer of its table, the exact-match rule
// and the answers it refuses with error 7.
#include <gtest/gtest.h>

#include <string>

#include "console/console_io.h"
#include "console/selector.h"
#include "machine/machine_state.h"

namespace {

const std::string prompt = "   DEVICE ?";
const std::string error7 = "\nERROR  7 ILLEGAL INPUT COMMAND OR DATA !\n\n";

struct SelectorCase {
    const char* answer;   // one input line, without its line end
    int code;
    int registerNumber;   // checked for code 0 only
    bool reportsError;
};

const SelectorCase selectorCases[] = {
    {"R0", SelGeneralRegister, 0, false},
    {"r7", SelGeneralRegister, 7, false},
    {"R3xyz", SelGeneralRegister, 3, false},   // only the first two characters count for Rn
    {"PC", SelPC, 0, false},
    {"pc", SelPC, 0, false},
    {"Pc", SelPC, 0, false},
    {"ir", SelIR, 0, false},
    {"lbus", SelLBUS, 0, false},
    {"SBUS", SelSBUS, 0, false},
    {"ABUS", SelABUS, 0, false},
    {"IOBUS", SelIOBUS, 0, false},
    {"IOBUSX", SelIOBUS, 0, false},   // cut to five characters first
    {"fsr", SelFSR, 0, false},
    {"*", SelAllRegisters, 0, false},
    {"RBUS", SelRBUS, 0, false},
    {"CM", SelCM, 0, false},
    {"mm", SelMM, 0, false},
    {"MAR", SelMAR, 0, false},
    {"CMAR", SelCMAR, 0, false},
    {"C", SelC, 0, false},
    {"Flag", SelFLAG, 0, false},
    {"", SelEnd, 0, false},
    {".", SelEnd, 0, false},
    {"R*", SelGeneralGroup, 0, false},
    {"b*", SelBusGroup, 0, false},
    {"R8", SelUnknown, 0, true},
    {"R", SelUnknown, 0, true},
    {" PC", SelUnknown, 0, true},
    {"PC ", SelUnknown, 0, true},
    {"FLAGS", SelUnknown, 0, true},
    {"..", SelUnknown, 0, true},
    {"X", SelUnknown, 0, true},
};

TEST(Selector, TableOfAnswers) {
    for (const SelectorCase& c : selectorCases) {
        std::string output;
        consoleAttachStrings(std::string(c.answer) + "\nnext\n", &output);
        machine.stopRequest = false;
        int registerNumber = -1;
        int code = selectDevice(registerNumber);
        consoleFlush();
        EXPECT_EQ(code, c.code) << '"' << c.answer << '"';
        if (c.code == SelGeneralRegister) {
            EXPECT_EQ(registerNumber, c.registerNumber) << c.answer;
        } else {
            EXPECT_EQ(registerNumber, -1) << "register number written for " << c.answer;
        }
        EXPECT_EQ(output, c.reportsError ? prompt + error7 : prompt) << c.answer;
        EXPECT_EQ(machine.stopRequest, c.reportsError) << c.answer;
        // The whole answer line is used up: the next read sees the next line.
        EXPECT_EQ(readText(noBound), "next") << c.answer;
    }
}

TEST(Selector, EndOfInputEndsTheList) {
    std::string output;
    consoleAttachStrings("", &output);
    int registerNumber = -1;
    EXPECT_EQ(selectDevice(registerNumber), SelEnd);
    consoleFlush();
    EXPECT_EQ(output, prompt);
}

}  // namespace
