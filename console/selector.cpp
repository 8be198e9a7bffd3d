#include "console/selector.h"

#include <string>

#include "console/console_io.h"
#include "console/errors.h"

namespace {

struct SelectorName {
    const char* answer;
    int code;
};

const SelectorName selectorNames[] = {
    {"PC", SelPC},     {"IR", SelIR},         {"LBUS", SelLBUS},       {"SBUS", SelSBUS},
    {"ABUS", SelABUS}, {"IOBUS", SelIOBUS},   {"FSR", SelFSR},         {"*", SelAllRegisters},
    {"RBUS", SelRBUS}, {"CM", SelCM},         {"MM", SelMM},           {"MAR", SelMAR},
    {"CMAR", SelCMAR}, {"C", SelC},           {"FLAG", SelFLAG},       {".", SelEnd},
    {"R*", SelGeneralGroup}, {"B*", SelBusGroup},
};

}  // namespace

int selectDevice(int& registerNumber) {
    consoleWrite("   DEVICE ?");
    std::string answer = readText(5);
    for (char& c : answer) c = upperCase(c);
    if (answer.empty()) return SelEnd;
    if (answer.size() >= 2 && answer[0] == 'R' && answer[1] >= '0' && answer[1] <= '7') {
        registerNumber = answer[1] - '0';
        return SelGeneralRegister;
    }
    for (const SelectorName& name : selectorNames) {
        if (answer == name.answer) return name.code;
    }
    reportError(7);
    return SelUnknown;
}
