#include "console/change.h"

#include <string>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/hex.h"
#include "console/selector.h"
#include "machine/machine_state.h"

namespace {

const char* const valueIndent = "    ";
const char* const valueArrow = "->";
const char* const fromPrompt = "    FROM ADRS ?";
const char* const memoryIndent = "     ";
const char* const flagHeading = "    PLEASE KEY IN (0 OR 1)";

// Bounds of the answers the C command reads.
constexpr size_t valueBound = 10;     // registers, FSR, C, CMAR, MAR, start addresses, MM words
constexpr size_t cmWordBound = 20;    // CM words

struct FlagPrompt {
    const char* prompt;
    uint8_t MachineState::*flag;
};
const FlagPrompt flagPrompts[] = {
    {"    ZER ?", &MachineState::ZER}, {"    NEG ?", &MachineState::NEG}, {"    CRY ?", &MachineState::CRY},
    {"    OVR ?", &MachineState::OVR}, {"    CZ  ?", &MachineState::CZ},  {"    T   ?", &MachineState::T},
};

// Shows "    <value>->" and reads the new value's answer.
std::string askValue(const std::string& shown) {
    consoleWrite(valueIndent);
    consoleWrite(shown);
    consoleWrite(valueArrow);
    return readText(valueBound);
}

}  // namespace

void changeWordRegister(uint16_t& reg) {
    std::string answer = askValue(formatWord(reg));
    if (!answer.empty()) reg = parseWord(answer);
}

void changeFSR() {
    // FSR is shown by its last digit only, but the answer is a whole word.
    std::string answer = askValue(formatWord(machine.FSR).substr(3));
    if (!answer.empty()) machine.FSR = parseWord(answer);
}

void changeC() {
    std::string answer = askValue(formatHex2(machine.C));
    if (!answer.empty()) machine.C = uint8_t(parseHex2(answer));
}

void changeCMAR() {
    std::string answer = askValue(formatHex3(unsigned(machine.CMAR)));
    if (answer.empty()) return;
    int value = int(parseHex3(answer));
    if (checkCMAddress(value)) machine.CMAR = value;
}

void changeMAR() {
    std::string answer = askValue(formatHex4(machine.MAR));
    if (answer.empty()) return;
    int value = int(parseHex4(answer));
    if (checkMMAddress(value)) machine.MAR = uint16_t(value);
}

void changeCM() {
    consoleWrite(fromPrompt);
    std::string answer = readText(valueBound);
    if (answer.empty()) return;
    int address = int(parseHex3(answer));
    if (!checkCMAddress(address)) return;
    for (;;) {
        consoleWrite(memoryIndent);
        consoleWrite(formatHex3(unsigned(address)));
        consolePut(':');
        consoleWrite(formatCMWord(machine.CM[address]));
        consoleWrite(valueArrow);
        answer = readText(cmWordBound);
        if (answer.empty() || answer[0] == '.') return;
        storeCM(address, parseCMWord(answer));
        ++address;
        if (!checkCMAddress(address)) return;   // the word at 3FF was the last
    }
}

void changeMM() {
    consoleWrite(fromPrompt);
    std::string answer = readText(valueBound);
    if (answer.empty()) return;
    int address = int(parseHex4(answer));
    if (!checkMMAddress(address)) return;
    for (;;) {
        consoleWrite(memoryIndent);
        consoleWrite(formatHex4(unsigned(address)));
        consolePut(':');
        consoleWrite(formatWord(machine.MM[address]));
        consoleWrite(valueArrow);
        answer = readText(valueBound);
        if (answer.empty() || answer[0] == '.') return;
        machine.MM[address] = parseWord(answer);
        ++address;
        if (!checkMMAddress(address)) return;   // the word at 3FF was the last
    }
}

void readFlagBit(uint8_t& flag) {
    std::string token;
    DecimalStatus status = readDecimalToken(token);
    if (status == DecimalStatus::EndOfInput) return;   // nothing typed: the flag stays
    int value = status == DecimalStatus::Number ? decimalFlagValue(token) : -1;
    if (value < 0) {
        reportError(7);
        return;
    }
    flag = uint8_t(value);
}

void changeFlags() {
    consoleWrite(flagHeading);
    consoleEndLine();
    for (const FlagPrompt& item : flagPrompts) {
        consoleWrite(item.prompt);
        readFlagBit(machine.*item.flag);
    }
}

void changeCommand() {
    int registerNumber = 0;
    for (int code = selectDevice(registerNumber); code != SelEnd; code = selectDevice(registerNumber)) {
        switch (code) {
        case SelGeneralRegister: changeWordRegister(machine.R[registerNumber]); break;
        case SelPC: changeWordRegister(machine.PC); break;
        case SelIR: changeWordRegister(machine.IR); break;
        case SelLBUS: changeWordRegister(machine.LBUS); break;
        case SelSBUS: changeWordRegister(machine.SBUS); break;
        case SelABUS: changeWordRegister(machine.ABUS); break;
        case SelIOBUS: changeWordRegister(machine.IOBUS); break;
        case SelRBUS: changeWordRegister(machine.RBUS); break;
        case SelFSR: changeFSR(); break;
        case SelCM: changeCM(); break;
        case SelMM: changeMM(); break;
        case SelMAR: changeMAR(); break;
        case SelCMAR: changeCMAR(); break;
        case SelC: changeC(); break;
        case SelFLAG: changeFlags(); break;
        default: break;   // "*", "R*", "B*" change nothing; an unknown name was reported
        }
    }
}
