// The TORIX-5 simulator: an operator console on standard input and output.
// Command-line arguments are ignored. The same file is the entry point of the
// web edition's node runner, which differs only in what it has no use for.
#include <csignal>

#include "console/command_loop.h"
#include "console/console_io.h"
#ifndef __EMSCRIPTEN__
#include "console/line_editor.h"
#endif

int main() {
    // A closed output pipe then shows as a failed write, which ends the
    // program with its files written out, instead of killing it on the spot.
    std::signal(SIGPIPE, SIG_IGN);
    consoleAttachStdio();
#ifndef __EMSCRIPTEN__
    // On a terminal: line editing, history and file-name completion.
    terminalAttach();
#else
    // The node runner has no terminal to edit on, and its file system shows
    // every descriptor as a terminal, whatever node writes to: its output
    // always counts as a pipe.
    consoleStdoutIsTerminal = false;
#endif
    commandLoop();
    consoleFlush();
    return 0;
}
