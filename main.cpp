// The TORIX-5 simulator: an operator console on standard input and output.
// Command-line arguments are ignored.
#include "console/command_loop.h"
#include "console/console_io.h"

int main() {
    consoleAttachStdio();
    commandLoop();
    consoleFlush();
    return 0;
}
