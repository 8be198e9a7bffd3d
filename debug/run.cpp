#include "debug/run.h"

#include <bit>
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

uint64_t runStepBudget = UINT64_MAX;
int64_t runFixedSlice = 0;

namespace {

// ---- texts --------------------------------------------------------------
constexpr const char* cmarPrompt = " CMAR=?";
constexpr const char* maxStepPrompt = " MAX STEP=?";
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

void onInterrupt(int) { machine.stopRequest = 1; }

// ---- progress text ------------------------------------------------------
// "  ", stepCount right-aligned in 6 columns, "(", stepBlocks, ")", CR.
// While every text is written, the loop keeps it as two parts in machine
// words: the head (two blanks and the six count columns, 8 bytes), counted
// up in place, and the tail ("(" stepBlocks ")" CR), which changes only when
// stepCount wraps. A step then costs one add and three 8-byte stores.
constexpr size_t headSize = 8;
constexpr size_t tailRoom = 16;   // "(", up to 12 digits, ")", CR and the NUL of its forming
constexpr size_t progressRoom = headSize + tailRoom;

struct ProgressTail {
    char text[tailRoom];
    size_t length;
};
using TailBytes = uint8_t __attribute__((vector_size(tailRoom)));

// The head of stepCount 0-7FFF.
uint64_t progressHead(int stepCount) {
    char text[headSize];
    std::memset(text, ' ', headSize);
    int column = headSize - 1;
    do {
        text[column--] = char('0' + stepCount % 10);
        stepCount /= 10;
    } while (stepCount > 0);
    uint64_t head;
    std::memcpy(&head, text, headSize);
    return head;
}

// Where the count columns sit within the head word: the last column, and
// the shift from one column to the column before it.
constexpr bool littleEndian = std::endian::native == std::endian::little;
constexpr int lastDigitShift = littleEndian ? 56 : 0;
constexpr int columnShift = littleEndian ? -8 : 8;

// The head of stepCount + 1 when the last digit is a 9: it carries into the
// column before it, and a blank column becomes 1. stepCount stays below
// 100000, so a blank column is always met within the six.
uint64_t carryHead(uint64_t head) {
    int shift = lastDigitShift;
    while (((head >> shift) & 0xFF) == '9') {
        head -= uint64_t('9' - '0') << shift;
        shift += columnShift;
    }
    uint64_t up = ((head >> shift) & 0xFF) == ' ' ? uint64_t('1' - ' ') : 1;
    return head + (up << shift);
}

// The head of stepCount + 1; nine steps in ten only the last digit changes.
inline uint64_t advanceHead(uint64_t head) {
    if (((head >> lastDigitShift) & 0xFF) != '9') return head + (uint64_t(1) << lastDigitShift);
    return carryHead(head);
}

ProgressTail progressTail(int64_t blocks) {
    ProgressTail tail;
    std::memset(tail.text, 0, tailRoom);
    int length = std::snprintf(tail.text, tailRoom, "(%lld)\r", static_cast<long long>(blocks));
    // Beyond 12 digits (far beyond any run) the text is cut, never overrun.
    tail.length = size_t(length) < tailRoom ? size_t(length) : tailRoom - 1;
    return tail;
}

// The text of a counter, formed when it is shown (coalesced display).
void putProgressOf(const StepCounter& counter) {
    consoleReserve(progressRoom);
    uint64_t head = progressHead(counter.stepCount);
    ProgressTail tail = progressTail(counter.stepBlocks);
    std::memcpy(consoleOut.pos, &head, headSize);
    std::memcpy(consoleOut.pos + headSize, tail.text, tail.length);
    consoleOut.pos += headSize + tail.length;
}

// ---- the R loop ---------------------------------------------------------
// Each loop comes in two forms, with and without the break check, chosen
// once per run (breakCheckEnabled cannot change while the machine runs), so
// a run without break points does not test for them at every step.

// Every step's progress text is written, byte for byte: the mode for a
// console that is a pipe or a file. Runs one slice of at most `slice` steps;
// true when the slice's end alone stopped it.
template <bool checkBreaks>
[[gnu::aligned(64), gnu::noinline]] bool runEveryStepShown(StepCounter& runCounter, const int fullLimit, int64_t slice) {
    StepCounter counter = runCounter;   // kept in host registers by the loop
    uint64_t address = cmarAddress();   // CMAR, kept there too
    uint64_t head = progressHead(counter.stepCount);
    ProgressTail tail = progressTail(counter.stepBlocks);
    // The tail's 16 bytes as one value: a vector register of the host, which
    // leaves the general registers to the step, and one store.
    TailBytes tailBytes;
    size_t textLength;
    auto takeTail = [&] {
        std::memcpy(&tailBytes, tail.text, tailRoom);
        textLength = headSize + tail.length;
    };
    takeTail();
    // Past this point of the console buffer a text may not fit. The full
    // buffer is written behind the run, which goes on in the other one.
    char* lastRoom = consoleOut.end - progressRoom;
    auto putText = [&]() __attribute__((always_inline)) {
        char* out = consoleOut.pos;
        if (out > lastRoom) {
            consoleFlushBehind();
            out = consoleOut.pos;
            lastRoom = consoleOut.end - progressRoom;
        }
        std::memcpy(out, &head, headSize);
        std::memcpy(out + headSize, &tailBytes, tailRoom);
        consoleOut.pos = out + textLength;
    };
    auto step = [&]() __attribute__((always_inline)) {
        address = executeMicroinstructionAt(address);
        if constexpr (checkBreaks) checkBreakPointsAt(address);
    };
    bool sliceEnded = false;
    for (;;) {
        const int limit = budgetedLimit(fullLimit, counter.stepBlocks);
        // A run without a limit wraps stepCount at its 8000th (hex) step,
        // whose text is formed anew below; every other step counts the head
        // up in place.
        const bool wraps = limit == 0x8000;
        const int blockLimit = wraps ? 0x7FFF : limit;
        const int from = counter.stepCount;
        runStepsToLimit(counter, sliceLimit(blockLimit, from, slice), [&]() __attribute__((always_inline)) {
            step();
            head = advanceHead(head);
            putText();
        });
        slice -= counter.stepCount - from;
        if (!runNotStopped()) break;
        if (slice == 0) {
            sliceEnded = wraps || counter.stepCount != blockLimit;
            break;
        }
        if (!wraps || counter.stepCount != 0x7FFF) break;
        step();
        countStep(counter);   // wraps stepCount to 0
        --slice;
        head = progressHead(0);
        tail = progressTail(counter.stepBlocks);
        takeTail();
        putText();
    }
    runCounter = counter;
    return sliceEnded;
}

// On a terminal a progress text that the next one overwrites at once need not
// be written: the counter is shown a few times a second (ShowClock, between
// two slices), and before any other output of a step (an error report, a
// break message), so the screen looks exactly as if every text had been
// written.

using CoalescedLoop = bool (*)(int fullLimit, int64_t slice);

StepCounter shownCounter;        // the counter of the running coalesced run
bool progressPending = false;    // counted, not yet put into the console buffer

void putPendingProgress() {
    if (progressPending) {
        putProgressOf(shownCounter);
        progressPending = false;
    }
}

// One slice of a coalesced run, counting in shownCounter (the counter
// putPendingProgress shows); true when the slice's end alone stopped it.
template <bool checkBreaks>
[[gnu::aligned(64), gnu::noinline]] bool runCoalescedShown(const int fullLimit, int64_t slice) {
    uint64_t address = cmarAddress();   // CMAR, kept in a host register
    // The slice ends `slice` steps on; within one count of stepCount the loop
    // runs to the run's limit or to the slice's end, whichever comes first.
    int64_t sliceEnd = shownCounter.stepBlocks * 0x8000 + shownCounter.stepCount + slice;
    int runLimit = budgetedLimit(fullLimit, shownCounter.stepBlocks);
    int limit = sliceLimit(runLimit, shownCounter.stepCount, sliceEnd - shownCounter.stepBlocks * 0x8000 - shownCounter.stepCount);
    while (runGoesOn(shownCounter.stepCount, limit)) {
        address = executeMicroinstructionAt(address);
        if constexpr (checkBreaks) checkBreakPointsAt(address);
        progressPending = true;
        if (countStep(shownCounter)) [[unlikely]] {
            runLimit = budgetedLimit(fullLimit, shownCounter.stepBlocks);
            limit = sliceLimit(runLimit, 0, sliceEnd - shownCounter.stepBlocks * 0x8000);
        }
    }
    return runNotStopped() && limit < runLimit;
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
            reportError(ErrorIllegalInput);
            return false;
        case DecimalStatus::Number:
            break;
    }
    limits.maxSteps = decimalModulo16(token);
    limits.noLimit = limits.maxSteps == noLimitAnswer;
    if (limits.noLimit) consoleWrite(noLimitLine);
    machine.stopRequest = false;
    // Unless its limit allows no step, the run takes one: from then on MIR
    // holds a microinstruction that ran.
    if (budgetedLimit(stepLimit(limits), 0) > 0) machine.microinstructionRan = true;
    // From here on an error is one of the run's steps (finishRun).
    reportedErrors.last = 0;
    return true;
}

FinishedRun lastFinishedRun = {0, 0};

void finishRun(const StepCounter& counter, const RunLimits& limits) {
    lastFinishedRun = FinishedRun{lastFinishedRun.runs + 1, reportedErrors.last};
    consoleWrite(haltLine);
    if (counter.stepCount == limits.maxSteps) {
        consoleWrite(exhaustedLine);
    } else {
        char line[32];
        std::snprintf(line, sizeof line, stepsUsedForm, counter.stepCount);
        consoleWrite(line);
    }
    flushPrinterFile();
    flushListingFile();
}

void beginRunInterrupts() {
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

    beginRunInterrupts();
    const int limit = stepLimit(limits);
    if (consoleOutputIsTerminal()) {
        shownCounter = counter;
        progressPending = false;
        consoleBeforeOutput = putPendingProgress;
        ShowClock clock;
        const CoalescedLoop loop = breakCheckEnabled ? runCoalescedShown<true> : runCoalescedShown<false>;
        runInSlices(
            [&](int64_t slice) { return loop(limit, slice); },
            [&] {
                if (clock.due()) {
                    putPendingProgress();
                    consoleFlush();
                }
            });
        consoleBeforeOutput = nullptr;
        putPendingProgress();
        counter = shownCounter;
    } else {
        const RunLoop loop = breakCheckEnabled ? runEveryStepShown<true> : runEveryStepShown<false>;
        runInSlices([&](int64_t slice) { return loop(counter, limit, slice); }, [] {});
    }
    endRunInterrupts();

    consoleWrite(counterDisplayOff);
    consoleFlush();
    consoleEndLine();
    finishRun(counter, limits);
}
