#include "debug/run.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/file_command.h"
#include "console/hex.h"
#include "debug/break_points.h"
#include "machine/engine.h"
#include "machine/io_devices.h"
#include "machine/machine_state.h"

volatile std::sig_atomic_t runInterrupted = 0;

namespace {

// ---- texts --------------------------------------------------------------
constexpr const char* cmarPrompt = " CMAR=?";
constexpr const char* maxStepPrompt = " MAX STEP=?";
constexpr const char* continueAnswer = "CNT";
constexpr const char* runNoLimitLine = "\x0B\t\t   MAX STEP is'nt used.\n";
constexpr const char* runningLine = " Running\n";
constexpr const char* stepsLine = "                STEPS\r";
constexpr const char* counterDisplayOn = "\x1B[>5h";
constexpr const char* counterDisplayOff = "\x1B[>5l";
constexpr const char* haltLine = " CPU HALT !\n";
constexpr const char* exhaustedLine = " MAX STEPS EXAUSTED\n";
constexpr const char* stepsUsedForm = " %3d STEPS USED\n";

// ---- keyboard interrupt ---------------------------------------------------
struct sigaction interruptActionBefore;
bool interruptCaught = false;

void onInterrupt(int) { runInterrupted = 1; }

// ---- progress text ------------------------------------------------------
// "  " stepCount right-aligned in 6 columns "(" stepBlocks ")" CR. The text is
// kept ready and counted up digit by digit, so a step costs a few byte
// operations and one copy into the console buffer.
constexpr size_t progressRoom = 32;   // a 19-digit stepBlocks still fits
constexpr size_t countEnd = 8;        // one past the last stepCount column
struct ProgressText {
    char text[progressRoom];
    size_t length;
};
ProgressText progress;
bool progressPending = false;   // counted, not yet put into the console buffer

void setProgressBlocks(int64_t blocks) {
    char* out = progress.text + countEnd;
    out += std::snprintf(out, progressRoom - countEnd - 2, "(%lld", static_cast<long long>(blocks));
    *out++ = ')';
    *out++ = '\r';
    progress.length = size_t(out - progress.text);
}

void resetProgress() {
    std::memset(progress.text, ' ', sizeof progress.text);
    progress.text[countEnd - 1] = '0';
    setProgressBlocks(0);
    progressPending = false;
}

// stepCount + 1; stepCount stays below 100000, so a blank is always met.
inline void advanceProgressCount() {
    char* digit = progress.text + countEnd - 1;
    while (*digit == '9') *digit-- = '0';
    *digit = (*digit == ' ') ? '1' : char(*digit + 1);
}

void wrapProgressCount(int64_t blocks) {
    std::memcpy(progress.text + 2, "     0", 6);
    setProgressBlocks(blocks);
}

inline void putProgress() {
    consoleReserve(progressRoom);
    std::memcpy(consoleOut.pos, progress.text, progressRoom);
    consoleOut.pos += progress.length;
}

// Before any other console output of a run on a terminal: the progress text
// that would be on the screen by now comes first.
void putPendingProgress() {
    if (progressPending) {
        putProgress();
        progressPending = false;
    }
}

// ---- the R loop ---------------------------------------------------------
// Steps between two looks at the clock while progress texts are coalesced.
constexpr int stepsPerClockCheck = 4096;
constexpr auto showInterval = std::chrono::milliseconds(50);

// Every step's progress text is written, byte for byte: the mode for a
// console that is a pipe or a file.
void runEveryStepShown(StepCounter& counter, int limit) {
    while (!machine.stopRequest && !runInterrupted && counter.stepCount < limit) {
        executeMicroinstruction();
        if (breakCheckEnabled) checkBreakPoints();
        if (countStep(counter)) {
            wrapProgressCount(counter.stepBlocks);
        } else {
            advanceProgressCount();
        }
        putProgress();
    }
}

// On a terminal a progress text that the next one overwrites at once need not
// be written: the counter is shown a few times a second, and before any other
// output of a step (an error report, a break message), so the screen looks
// exactly as if every text had been written.
void runCoalescedShown(StepCounter& counter, int limit) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastShown = Clock::now();
    int untilClockCheck = stepsPerClockCheck;
    consoleBeforeOutput = putPendingProgress;
    while (!machine.stopRequest && !runInterrupted && counter.stepCount < limit) {
        executeMicroinstruction();
        if (breakCheckEnabled) checkBreakPoints();
        if (countStep(counter)) {
            wrapProgressCount(counter.stepBlocks);
        } else {
            advanceProgressCount();
        }
        progressPending = true;
        if (--untilClockCheck == 0) {
            untilClockCheck = stepsPerClockCheck;
            Clock::time_point now = Clock::now();
            if (now - lastShown >= showInterval) {
                putPendingProgress();
                consoleFlush();
                lastShown = now;
            }
        }
    }
    consoleBeforeOutput = nullptr;
    putPendingProgress();
}

}  // namespace

bool askRunStart(RunLimits& limits, const char* noLimitLine) {
    consoleWrite(cmarPrompt);
    std::string answer = readText(10);
    if (answer.empty()) return false;
    if (answer != continueAnswer) machine.CMAR = int32_t(parseHex3(answer));
    if (!checkCMAddress(machine.CMAR)) machine.CMAR = 0;

    consoleWrite(maxStepPrompt);
    std::string token;
    switch (readDecimalToken(token)) {
        case DecimalStatus::EndOfInput:
            return false;
        case DecimalStatus::NotNumber:
            reportError(7);
            return false;
        case DecimalStatus::Number:
            break;
    }
    limits.maxSteps = decimalModulo16(token);
    limits.noLimit = limits.maxSteps == noLimitAnswer;
    if (limits.noLimit) consoleWrite(noLimitLine);
    machine.stopRequest = false;
    return true;
}

void finishRun(const StepCounter& counter, const RunLimits& limits) {
    consoleWrite(haltLine);
    if (counter.stepCount == limits.maxSteps) {
        consoleWrite(exhaustedLine);
    } else {
        char line[32];
        std::snprintf(line, sizeof line, stepsUsedForm, counter.stepCount);
        consoleWrite(line);
    }
    flushPrinterFile();
    if (listingFileOpen) std::fflush(listingFile);
}

void beginRunInterrupts() {
    runInterrupted = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    interruptCaught = sigaction(SIGINT, &action, &interruptActionBefore) == 0;
    // A program started with interrupts ignored keeps ignoring them.
    if (interruptCaught && interruptActionBefore.sa_handler == SIG_IGN) {
        sigaction(SIGINT, &interruptActionBefore, nullptr);
        interruptCaught = false;
    }
}

void endRunInterrupts() {
    if (interruptCaught) sigaction(SIGINT, &interruptActionBefore, nullptr);
    interruptCaught = false;
}

void runCommand() {
    RunLimits limits;
    if (!askRunStart(limits, runNoLimitLine)) return;
    StepCounter counter{0, 0};

    consoleWrite(runningLine);
    consoleWrite(stepsLine);
    consoleFlush();
    consoleWrite(counterDisplayOn);
    consoleFlush();

    resetProgress();
    beginRunInterrupts();
    if (consoleOutputIsTerminal()) {
        runCoalescedShown(counter, stepLimit(limits));
    } else {
        runEveryStepShown(counter, stepLimit(limits));
    }
    endRunInterrupts();

    consoleWrite(counterDisplayOff);
    consoleFlush();
    consoleEndLine();
    finishRun(counter, limits);
}
