#include "machine/cycle.h"

#include "console/console_io.h"

namespace {
const char overflowLampText[] = " OV LAMP ON !\n";
}

bool overflowLampLit = false;

void haltWithOverflowLamp() {
    machine.stopRequest = true;
    overflowLampLit = true;
    consoleWrite("\n");   // ends the current line; an empty line when none was pending
    consoleWrite(overflowLampText);
}
