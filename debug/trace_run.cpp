#include <chrono>

#include "console/console_io.h"
#include "console/file_command.h"
#include "debug/break_points.h"
#include "debug/run.h"
#include "debug/trace.h"
#include "machine/engine.h"
#include "machine/machine_state.h"

namespace {

constexpr const char* traceNoLimitLine = "   MAX STEP IS'NT  USED\n";
constexpr const char* savingLine = " SAVING TO DISK\n";

// The listing of a long trace run shows on the console as it goes: the
// output is flushed a few times a second, the clock being looked at only
// every few thousand steps.
constexpr int stepsPerClockCheck = 4096;
constexpr auto flushInterval = std::chrono::milliseconds(50);

}  // namespace

// The run of the R command with the trace listing after every step in place
// of the step counter display.
void traceRun() {
    using Clock = std::chrono::steady_clock;
    RunLimits limits;
    if (!askRunStart(limits, traceNoLimitLine)) return;
    StepCounter counter{0, 0};
    if (listingFileOpen) consoleWrite(savingLine);
    consoleFlush();

    int limit = stepLimit(limits);
    int untilClockCheck = stepsPerClockCheck;
    Clock::time_point lastFlush = Clock::now();
    beginRunInterrupts();
    while (!machine.stopRequest && !runInterrupted && counter.stepCount < limit) {
        executeMicroinstruction();
        listTraceStep();
        if (breakCheckEnabled) checkBreakPoints();
        countStep(counter);
        if (--untilClockCheck == 0) {
            untilClockCheck = stepsPerClockCheck;
            Clock::time_point now = Clock::now();
            if (now - lastFlush >= flushInterval) {
                consoleFlush();
                lastFlush = now;
            }
        }
    }
    endRunInterrupts();
    finishRun(counter, limits);
}
