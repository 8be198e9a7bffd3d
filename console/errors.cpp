#include "console/errors.h"

#include <cstdio>

#include "console/console_io.h"
#include "machine/machine_state.h"

namespace {

// The message of each error number; every one begins with a blank.
const char* const errorMessages[] = {
    "",
    " UNDEFINED MICRO INSTRUCTION CODE !",
    " CAN'T POPUP FROM EMPTY CMAR-STACK !",
    " OUT OF MM ADDRESS LIMIT (0-3FF) ! ",
    " OUT OF CM ADDRESS LIMIT (0-3FF) ! ",
    " INVALID LOAD FILE FOMAT !",
    " ILLEGAL CHARACTER !",
    " ILLEGAL INPUT COMMAND OR DATA !",
    " UNDEFINED I/O INSTRUCTION ON IR !",
    " UNDEFINED I/O DEVICE NO. ON IR !",
    " PLEASE KEY IN \"SET\",\"RESET\",\"DISPLAY\" OR \".\" !",
    " PLEASE KEY IN \"REG\",\"BUS\",\"CM\",\"MM\" OR \".\" !",
    " NO DATA ON I/O DEVICE !",
    " *** ILLEGAL COMMAND ***",
    " CMAR STACK OVERFLOW (STACK DEPTH IS 8 LEVEL)",
    " THE NUMBER OF BREAK POINT IS OVERFLOW",
    " THE NUMBER OF TRACE POINT IS OVERFLOW",
    " I/O ERROR !",
};
constexpr int errorCount = int(sizeof errorMessages / sizeof errorMessages[0]) - 1;

}  // namespace

ErrorRecord reportedErrors = {0, 0};

const char* errorMessage(int number) { return number >= 1 && number <= errorCount ? errorMessages[number] : ""; }

void reportError(int number) {
    char head[16];
    std::snprintf(head, sizeof head, "\nERROR%3d", number);
    consoleWrite(head);
    consoleFlush();
    machine.stopRequest = true;
    if (number >= 0 && number < 32) reportedErrors.numbers |= uint32_t(1) << number;
    reportedErrors.last = number;
    consoleWrite(errorMessage(number));
    consoleWrite("\n\n");
}

bool checkCMAddress(int address) {
    if (address >= 0 && address <= 0x3FF) return true;
    reportError(4);
    return false;
}

bool checkMMAddress(int address) {
    if (address >= 0 && address <= 0x3FF) return true;
    reportError(3);
    return false;
}
