#include "console/console_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "console/host.h"

namespace {

constexpr size_t outputBufferSize = 1 << 20;
// Two buffers: while a long stream of output is written from one of them
// behind the program's back, the program fills the other.
char outputBuffers[2][outputBufferSize];
int filledBuffer = 0;
char* outputBuffer() { return outputBuffers[filledBuffer]; }

// Where output goes: standard output, or a string in an in-process session
// (shown as a terminal's output or not).
std::string* outputSink = nullptr;
bool sinkIsTerminal = false;

// Output served by the host's function (consoleAttachHost).
ConsoleHost consoleHost{nullptr, false};
bool hostAttached = false;

// Where input comes from: the host (hostReadLine), or a string.
bool inputFromString = false;
std::string inputText;
size_t inputPos = 0;
bool inputEnded = false;

// Writes all bytes to standard output; false when it cannot be written.
bool writeStdout(const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Standard output is gone (a closed pipe, a full disk): nobody can see the
// session any more, so end instead of running on blind. exit (not _Exit)
// writes out and closes the open files first, so what the program printed,
// listed or saved so far stays on disk.
[[noreturn]] void endOnLostOutput() { std::exit(1); }

void writeOutAll(const char* data, size_t size) {
    if (outputSink != nullptr) {
        outputSink->append(data, size);
        return;
    }
    if (hostAttached) {
        consoleHost.write(data, size);
        return;
    }
    if (!writeStdout(data, size)) endOnLostOutput();
}

// ---- writing behind ---------------------------------------------------
// A second thread writes a full buffer of a long stream (a run's progress
// text to a pipe or file) while the run fills the other buffer, so the
// kernel's copying of the bytes overlaps the run instead of halting it. It
// is started at the first such buffer and then waits for the next one. Every
// other flush first waits until it is done, so the bytes keep their order.
// It only writes; a failed write is acted on by the program's own thread.
struct WriteBehind {
    bool started = false;
    bool unavailable = false;   // the thread could not be started: write in place
    bool busy = false;          // a buffer is with the thread
    sem_t handedOver;           // posted for each buffer handed over
    sem_t written;              // posted when that buffer is written
    const char* data = nullptr;
    size_t size = 0;
    bool failed = false;        // set by the thread before it posts `written`
};
WriteBehind behind;

void semWait(sem_t* semaphore) {
    while (::sem_wait(semaphore) != 0) {
        // Only EINTR (a keyboard interrupt during a run) is possible here.
    }
}

void* writeBehindLoop(void*) {
    for (;;) {
        semWait(&behind.handedOver);
        behind.failed = !writeStdout(behind.data, behind.size);
        ::sem_post(&behind.written);
    }
    return nullptr;
}

bool startWriteBehind() {
    if (behind.started) return true;
    if (behind.unavailable) return false;
    ::sem_init(&behind.handedOver, 0, 0);
    ::sem_init(&behind.written, 0, 0);
    // The thread blocks every signal, so a keyboard interrupt reaches the
    // program's own thread (the run loops' handler) as before.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    const bool created = ::pthread_create(&thread, nullptr, writeBehindLoop, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!created) {
        behind.unavailable = true;
        return false;
    }
    // It never ends by itself; it waits, never holding anything, when the
    // program ends.
    ::pthread_detach(thread);
    behind.started = true;
    return true;
}

// Waits until the buffer with the thread is written; a failed write ends
// the program as one in place would.
void waitBehind() {
    if (!behind.busy) return;
    semWait(&behind.written);
    behind.busy = false;
    if (behind.failed) endOnLostOutput();
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

ConsoleBuffer consoleOut{outputBuffers[0], outputBuffers[0] + outputBufferSize};
void (*consoleBeforeOutput)() = nullptr;
bool (*consoleTerminalReadLine)(std::string_view prompt, std::string& line) = nullptr;
bool consoleAsksFileName = false;
bool consoleTerminalIsUtf8 = false;
bool consoleStdoutIsTerminal = false;

void consoleFlush() {
    waitBehind();
    size_t size = size_t(consoleOut.pos - outputBuffer());
    consoleOut.pos = outputBuffer();
    if (size > 0) writeOutAll(outputBuffer(), size);
}

void consoleFlushBehind() {
    size_t size = size_t(consoleOut.pos - outputBuffer());
    if (size == 0) return;
    if (outputSink != nullptr || hostAttached || !startWriteBehind()) {
        consoleFlush();
        return;
    }
    waitBehind();
    behind.data = outputBuffer();
    behind.size = size;
    behind.busy = true;
    ::sem_post(&behind.handedOver);
    filledBuffer ^= 1;
    consoleOut.pos = outputBuffer();
    consoleOut.end = outputBuffer() + outputBufferSize;
}

void consoleReserve(size_t size) {
    if (size_t(consoleOut.end - consoleOut.pos) < size) consoleFlush();
}

void consoleWriteSlow(const char* text, size_t size) {
    if (consoleBeforeOutput != nullptr) {
        // Clear the hook while it runs: it writes through consoleWrite itself.
        void (*hook)() = consoleBeforeOutput;
        consoleBeforeOutput = nullptr;
        hook();
        consoleBeforeOutput = hook;
    }
    if (size_t(consoleOut.end - consoleOut.pos) < size) {
        consoleFlush();
        if (size > outputBufferSize) {
            writeOutAll(text, size);
            return;
        }
    }
    std::memcpy(consoleOut.pos, text, size);
    consoleOut.pos += size;
}

void (*consoleBeforeRead)() = nullptr;

namespace {

// A line typed on a terminal. The pending output is written up to its last
// line end; the rest, the prompt, goes to the terminal's line reader, which
// writes it as the start of the line it edits, so that it can show it again
// when it redraws the line. The screen shows the same text.
bool readTerminalLine(std::string& line) {
    waitBehind();
    if (inputEnded) {
        consoleFlush();
        return false;
    }
    char* start = outputBuffer();
    char* promptStart = consoleOut.pos;
    while (promptStart > start && promptStart[-1] != '\n') --promptStart;
    std::string prompt(promptStart, size_t(consoleOut.pos - promptStart));
    consoleOut.pos = promptStart;
    consoleFlush();
    if (!consoleTerminalReadLine(prompt, line)) {
        inputEnded = true;
        line.clear();
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

bool consoleReadLine(std::string& line) {
    line.clear();
    if (!inputFromString && consoleTerminalReadLine != nullptr) return readTerminalLine(line);
    consoleFlush();
    if (consoleBeforeRead != nullptr) consoleBeforeRead();
    if (inputEnded) return false;
    if (inputFromString) {
        if (inputPos >= inputText.size()) {
            inputEnded = true;
            return false;
        }
        size_t lf = inputText.find('\n', inputPos);
        if (lf == std::string::npos) {
            line.assign(inputText, inputPos, std::string::npos);
            inputPos = inputText.size();
        } else {
            line.assign(inputText, inputPos, lf - inputPos);
            inputPos = lf + 1;
        }
    } else if (!hostReadLine(line)) {
        line.clear();
        inputEnded = true;
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool consoleInputExhausted() { return inputEnded; }

void readAnswer(char& answer) {
    std::string line;
    if (!consoleReadLine(line) || line.empty()) {
        answer = carriageReturn;
    } else {
        answer = line[0];
    }
}

char readEchoedAnswer() {
    char answer;
    readAnswer(answer);
    answer = upperCase(answer);
    consolePut(answer);
    return answer;
}

std::string readText(size_t bound) {
    std::string line;
    consoleReadLine(line);
    if (line.size() > bound) line.resize(bound);
    return line;
}

bool confirmYesNo() {
    std::string line;
    for (;;) {
        consoleWrite("(Y/N):");
        if (!consoleReadLine(line)) return false;
        char first = line.empty() ? '\0' : upperCase(line[0]);
        if (first == 'Y') return true;
        if (first == 'N') return false;
    }
}

std::string cutFileName(const std::string& text) { return text.substr(0, 14); }

bool askFileName(const char* prompt, std::string& name) {
    consoleWrite(prompt);
    consoleAsksFileName = true;
    std::string answer = readText(noBound);
    consoleAsksFileName = false;
    if (answer.empty()) return false;
    name = cutFileName(answer);
    return true;
}

FILE* openNamedFile(const std::string& name, const char* mode) {
    // c_str() would end the name at the NUL and open some other file.
    if (name.find('\0') != std::string::npos) return nullptr;
    return std::fopen(name.c_str(), mode);
}

char upperCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

DecimalStatus readDecimalToken(std::string& token) {
    std::string line;
    for (;;) {
        if (!consoleReadLine(line)) return DecimalStatus::EndOfInput;
        size_t i = 0;
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size()) continue;   // empty or blank line: skipped
        size_t j = i;
        while (j < line.size() && !isBlank(line[j])) ++j;
        token.assign(line, i, j - i);
        size_t k = 0;
        if (k < token.size() && (token[k] == '+' || token[k] == '-')) ++k;
        if (k == token.size()) return DecimalStatus::NotNumber;
        for (; k < token.size(); ++k) {
            if (token[k] < '0' || token[k] > '9') return DecimalStatus::NotNumber;
        }
        return DecimalStatus::Number;
    }
}

int16_t decimalModulo16(const std::string& token) {
    size_t k = 0;
    bool negative = false;
    if (token[k] == '+' || token[k] == '-') negative = token[k++] == '-';
    uint32_t value = 0;
    for (; k < token.size(); ++k) value = (value * 10 + uint32_t(token[k] - '0')) & 0xFFFF;
    if (negative) value = (0x10000 - value) & 0xFFFF;
    return int16_t(uint16_t(value));
}

int decimalFlagValue(const std::string& token) {
    size_t k = 0;
    bool negative = false;
    if (token[k] == '+' || token[k] == '-') negative = token[k++] == '-';
    while (k + 1 < token.size() && token[k] == '0') ++k;   // leading zeros
    std::string_view digits(token.data() + k, token.size() - k);
    if (digits == "0") return 0;
    if (digits == "1" && !negative) return 1;
    return -1;
}

void consoleAttachStdio() {
    waitBehind();
    // A pipe as wide as the output buffer takes a whole buffer in one write,
    // so a long run's progress text does not wait on the reader 64 KB at a time.
#ifdef F_SETPIPE_SZ
    struct stat out;
    if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISFIFO(out.st_mode))
        (void)::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, int(outputBufferSize));
#endif
    consoleOut = {outputBuffer(), outputBuffer() + outputBufferSize};
    outputSink = nullptr;
    hostAttached = false;
    inputFromString = false;
    inputEnded = false;
    consoleStdoutIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    consoleBeforeOutput = nullptr;
}

void consoleAttachStrings(std::string_view input, std::string* output, bool terminal) {
    waitBehind();
    consoleOut = {outputBuffer(), outputBuffer() + outputBufferSize};
    outputSink = output;
    sinkIsTerminal = terminal;
    hostAttached = false;
    inputFromString = true;
    inputText.assign(input);
    inputPos = 0;
    inputEnded = false;
    consoleBeforeOutput = nullptr;
}

void consoleAttachHost(const ConsoleHost& host) {
    waitBehind();
    consoleOut = {outputBuffer(), outputBuffer() + outputBufferSize};
    outputSink = nullptr;
    consoleHost = host;
    hostAttached = true;
    inputFromString = false;
    inputEnded = false;
    consoleBeforeOutput = nullptr;
}

bool consoleOutputIsTerminal() {
    if (hostAttached) return consoleHost.terminal;
    return outputSink != nullptr ? sinkIsTerminal : consoleStdoutIsTerminal;
}
