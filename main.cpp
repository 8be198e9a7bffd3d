// The TORIX-5 simulator: an operator console on standard input and output.
// Command-line arguments are ignored.
#include <csignal>

#include "console/command_loop.h"
#include "console/console_io.h"
#include "console/line_editor.h"

int main() {
    // A closed output pipe then shows as a failed write, which ends the
    // program with its files written out, instead of killing it on the spot.
    std::signal(SIGPIPE, SIG_IGN);
    consoleAttachStdio();
    // On a terminal: line editing, history and file-name completion.
    terminalAttach();
    commandLoop();
    consoleFlush();
    return 0;
}
