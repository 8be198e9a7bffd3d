#include "console/selector.h"

#include <string>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/register_table.h"

namespace {

// The answers that name no single register; the registers' own names are in
// the register table.
struct SelectorName {
    const char* answer;
    int code;
};

const SelectorName otherNames[] = {
    {"*", SelAllRegisters}, {"CM", SelCM}, {"MM", SelMM}, {".", SelEnd}, {"R*", SelGeneralGroup}, {"B*", SelBusGroup},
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
    // R0-R7 were taken above, by their first two characters.
    for (const RegisterEntry& e : registerTable) {
        if (e.general < 0 && answer == e.name) return e.code;
    }
    for (const SelectorName& name : otherNames) {
        if (answer == name.answer) return name.code;
    }
    reportError(ErrorIllegalInput);
    return SelUnknown;
}
