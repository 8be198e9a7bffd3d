// The web page's host of the console (console/host.h): the program runs in a
// Worker of the page (worker.js), reads each console line as an awaited
// message from the page's terminal, and writes its output to it as messages.
// Awaiting is done with Asyncify, so the command loop and the dialogs are the
// program's own, unchanged; only the two host functions suspend the program.
#include <emscripten.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/command_loop.h"
#include "console/console_io.h"
#include "console/host.h"

namespace {

// The next line the operator entered, as [length (4 bytes)][bytes] in a
// block the caller frees; 0 at the end of input (Ctrl-D at an empty line).
// The page is told whether the line answers a prompt for a file name, where
// its terminal completes file names with Tab as a terminal's line editor does.
EM_ASYNC_JS(char*, webNextLine, (int asksFileName), {
    const bytes = await Module.torix5Host.nextLine(asksFileName !== 0);
    if (bytes === null) return 0;
    const block = _malloc(bytes.length + 4);
    HEAPU32[block >> 2] = bytes.length;
    HEAPU8.set(bytes, block + 4);
    return block;
});

EM_ASYNC_JS(void, webPause, (), { await Module.torix5Host.pause(); });

EM_JS(void, webWrite, (const char* data, size_t size), {
    Module.torix5Host.write(HEAPU8.slice(data, data + size));
});

EM_JS(void, webSessionEnded, (), { Module.torix5Host.ended(); });

}  // namespace

// The next line from the page's terminal; the program is suspended until it comes.
bool hostReadLine(std::string& line) {
    char* block = webNextLine(consoleAsksFileName ? 1 : 0);
    if (block == nullptr) return false;
    uint32_t size;
    std::memcpy(&size, block, sizeof size);
    line.assign(block + 4, size);
    std::free(block);
    return true;
}

// The page's pending events get in: a Stop or Ctrl-C (torix5_web_interrupt
// below), an uploaded file, a line typed ahead; and when the terminal is far
// behind the program's output, the run waits here until it has caught up.
void hostLetIn() { webPause(); }

// The page's Stop button and Ctrl-C: a keyboard interrupt. During a run the
// run's own handler stops it after the current step; outside a run nothing
// happens (a terminal would end the program, which the page never wants).
extern "C" EMSCRIPTEN_KEEPALIVE void torix5_web_interrupt() {
    struct sigaction current;
    if (sigaction(SIGINT, nullptr, &current) != 0) return;
    if (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN) std::raise(SIGINT);
}

int main() {
    consoleAttachHost({webWrite, true});
    commandLoop();
    consoleFlush();
    webSessionEnded();
    return 0;
}
