/*
 * Turns an error number into the console's error report and keeps a record of reported errors for
 * callers that do not read the console. reportError looks the message up in a table whose order
 * the compiler checks, and the two address checks call it when an address leaves 0-3FF.
 */
#include "console/errors.h"

#include <cstdio>

#include "console/console_io.h"
#include "machine/machine_state.h"

namespace {

// The message of each error number; every one begins with a blank.
struct ErrorEntry {
    ErrorNumber number;
    const char* message;
};
constexpr ErrorEntry errorTable[] = {
    {ErrorUndefinedCode, " UNDEFINED MICRO INSTRUCTION CODE !"},
    {ErrorStackEmpty, " CAN'T POPUP FROM EMPTY CMAR-STACK !"},
    {ErrorMMAddress, " OUT OF MM ADDRESS LIMIT (0-3FF) ! "},
    {ErrorCMAddress, " OUT OF CM ADDRESS LIMIT (0-3FF) ! "},
    {ErrorLoadFileFormat, " INVALID LOAD FILE FOMAT !"},
    {ErrorIllegalCharacter, " ILLEGAL CHARACTER !"},
    {ErrorIllegalInput, " ILLEGAL INPUT COMMAND OR DATA !"},
    {ErrorUndefinedIoInstruction, " UNDEFINED I/O INSTRUCTION ON IR !"},
    {ErrorUndefinedIoDevice, " UNDEFINED I/O DEVICE NO. ON IR !"},
    {ErrorKeyInSetResetDisplay, " PLEASE KEY IN \"SET\",\"RESET\",\"DISPLAY\" OR \".\" !"},
    {ErrorKeyInRegBusCmMm, " PLEASE KEY IN \"REG\",\"BUS\",\"CM\",\"MM\" OR \".\" !"},
    {ErrorNoIoData, " NO DATA ON I/O DEVICE !"},
    {ErrorIllegalCommand, " *** ILLEGAL COMMAND ***"},
    {ErrorStackOverflow, " CMAR STACK OVERFLOW (STACK DEPTH IS 8 LEVEL)"},
    {ErrorBreakPointOverflow, " THE NUMBER OF BREAK POINT IS OVERFLOW"},
    {ErrorTracePointOverflow, " THE NUMBER OF TRACE POINT IS OVERFLOW"},
    {ErrorIo, " I/O ERROR !"},
};
constexpr int errorCount = int(sizeof errorTable / sizeof errorTable[0]);

// Entry n - 1 is error n, so a number finds its message at once.
static_assert([] {
    for (int i = 0; i < errorCount; ++i) {
        if (errorTable[i].number != i + 1) return false;
    }
    return true;
}());

}  // namespace

ErrorRecord reportedErrors = {0, 0};

// Numbers outside 1 to errorCount, such as 0 or 18, give the empty string.
const char* errorMessage(int number) { return number >= 1 && number <= errorCount ? errorTable[number - 1].message : ""; }

void reportError(ErrorNumber number) {
    char head[16];
    // Width 3 right-aligns the number: error 4 gives a line break, then "ERROR  4", then its
    // message, which starts with a blank.
    std::snprintf(head, sizeof head, "\nERROR%3d", int(number));
    consoleWrite(head);
    consoleFlush();
    machine.stopRequest = true;
    // Bit n is set for error n, and the numbers up to 17 fit in the 32 bits.
    reportedErrors.numbers |= uint32_t(1) << number;
    reportedErrors.last = number;
    consoleWrite(errorMessage(number));
    consoleWrite("\n\n");
}

bool checkCMAddress(int address) {
    if (address >= 0 && address <= 0x3FF) return true;
    reportError(ErrorCMAddress);
    return false;
}

bool checkMMAddress(int address) {
    if (address >= 0 && address <= 0x3FF) return true;
    reportError(ErrorMMAddress);
    return false;
}
