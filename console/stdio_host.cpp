// The host of the programs that run on standard input and output: the
// terminal program, its tests and the node runner of the web edition (the
// page has a host of its own, web/web_console.cpp). Lines come from standard
// input, read ahead in large chunks; a keyboard interrupt during a run comes
// as a signal, so there is nothing to let in between two stretches of steps.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/host.h"

namespace {

constexpr size_t inputChunk = 1 << 16;
char stdinBuffer[inputChunk];
size_t stdinPos = 0;
size_t stdinFill = 0;

// Fills the buffer; false at the end of input.
bool refillStdin() {
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, stdinBuffer, inputChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        stdinPos = 0;
        stdinFill = size_t(n);
        return true;
    }
}

}  // namespace

// The bytes up to the next LF; the bytes after the last LF form one more line.
bool hostReadLine(std::string& line) {
    bool any = false;
    for (;;) {
        if (stdinPos >= stdinFill && !refillStdin()) break;
        any = true;
        const char* start = stdinBuffer + stdinPos;
        const char* lf = static_cast<const char*>(std::memchr(start, '\n', stdinFill - stdinPos));
        if (lf != nullptr) {
            line.append(start, size_t(lf - start));
            stdinPos += size_t(lf - start) + 1;
            return true;
        }
        line.append(start, stdinFill - stdinPos);
        stdinPos = stdinFill;
    }
    return any;
}

void hostLetIn() {}
