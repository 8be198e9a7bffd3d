/*
 * Keeps the break point entries and their count per address. It hands both to the shared point
 * dialog through a PointTable and a PointDialog, and it writes the break message when a run step
 * stands at a break address.
 */
#include "debug/break_points.h"

#include "console/console_io.h"
#include "console/hex.h"

PointEntry breakPoints[pointTableSize];
bool breakCheckEnabled = false;

uint8_t breakPointCountAt[pointIndexSize];

namespace {

constexpr PointTable breakPointTable = {breakPoints, breakPointCountAt};

constexpr const char* breakMessage = " BREAK !! AT ";

constexpr PointDialog breakDialog = {"  B?", "   ADRS ?", ErrorBreakPointOverflow, breakPointTable, &breakCheckEnabled};

}  // namespace

void clearBreakPoints() {
    clearPoints(breakPointTable);
    breakCheckEnabled = false;
}

void breakPointDialog() { pointDialog(breakDialog); }

void reportBreakPoints() {
    char address[3];
    writeHexDigits(address, uint32_t(machine.CMAR), 3);
    for (const PointEntry& entry : breakPoints) {
        // Duplicate entries at one address each write their own message line.
        if (!entry.used || entry.address != machine.CMAR) continue;
        consoleWrite(breakMessage);
        consoleWrite(std::string_view(address, 3));
        consoleEndLine();
        // The run loop is left to see stopRequest; nothing here halts the machine.
        machine.stopRequest = true;
    }
}
