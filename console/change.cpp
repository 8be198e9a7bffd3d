#include "console/change.h"

#include <string>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/hex.h"
#include "console/memory_table.h"
#include "console/register_table.h"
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

// C of CM or MM: "    FROM ADRS ?", then one word after another until an
// empty answer, one that starts with ".", or the end of the memory.
void changeMemory(const MemoryEntry& memory) {
    consoleWrite(fromPrompt);
    std::string answer = readText(valueBound);
    if (answer.empty()) return;
    int address = parseMemoryAddress(memory, answer);
    if (!memory.checkAddress(address)) return;
    const size_t wordBound = memory.code == SelCM ? cmWordBound : valueBound;
    for (;;) {
        consoleWrite(memoryIndent);
        consoleWrite(formatHexDigits(unsigned(address), memory.addressDigits));
        consolePut(':');
        consoleWrite(formatHexDigits(memoryWord(memory, address), memory.wordDigits));
        consoleWrite(valueArrow);
        answer = readText(wordBound);
        if (answer.empty() || answer[0] == '.') return;
        storeMemoryWord(memory, address, parseTrailingHex(answer, size_t(memory.wordDigits)));
        ++address;
        if (!memory.checkAddress(address)) return;   // the word at 3FF was the last
    }
}

void readFlagBit(uint8_t& flag) {
    std::string token;
    DecimalStatus status = readDecimalToken(token);
    if (status == DecimalStatus::EndOfInput) return;   // nothing typed: the flag stays
    int value = status == DecimalStatus::Number ? decimalFlagValue(token) : -1;
    if (value < 0) {
        reportError(ErrorIllegalInput);
        return;
    }
    flag = uint8_t(value);
}

void changeFlags() {
    consoleWrite(flagHeading);
    consoleEndLine();
    // "    ZER ?": the flag's name in three columns.
    for (const FlagEntry& flag : flagTable) {
        consoleWrite(valueIndent);
        consoleWrite(flag.name);
        consoleWrite(std::string_view("   ").substr(flag.name.size()));
        consoleWrite(" ?");
        readFlagBit(machine.*flag.place);
    }
}

void changeRegister(const RegisterEntry& entry) {
    switch (entry.form) {
        case RegisterForm::Word: changeWordRegister(registerWord(machine, entry)); break;
        case RegisterForm::MMAddress: changeMAR(); break;
        case RegisterForm::CMAddress: changeCMAR(); break;
        case RegisterForm::Byte: changeC(); break;
        case RegisterForm::Flags: changeFlags(); break;
        case RegisterForm::Status: changeFSR(); break;
    }
}

void changeCommand() {
    int registerNumber = 0;
    for (int code = selectDevice(registerNumber); code != SelEnd; code = selectDevice(registerNumber)) {
        if (code == SelCM) {
            changeMemory(cmMemory);
        } else if (code == SelMM) {
            changeMemory(mmMemory);
        } else if (const RegisterEntry* entry = registerOfCode(code, registerNumber)) {
            changeRegister(*entry);
        }
        // "*", "R*", "B*" change nothing; an unknown name was reported.
    }
}
