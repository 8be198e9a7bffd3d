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

// The steps of a trace run. Whether every step is listed (no trace point in
// force) and whether break points are checked cannot change while the
// machine runs, so each combination has a loop of its own that tests only
// what it needs: the loop of a run that lists nothing costs one look-up per
// step beside the step itself.
// The listing of a long trace run shows on the console as it goes: the
// output is flushed a few times a second (ShowClock).
template <bool listEveryStep, bool checkBreaks>
[[gnu::aligned(64)]] void traceSteps(StepCounter& runCounter, const int fullLimit) {
    StepCounter counter = runCounter;   // kept in host registers by the loop
    uint64_t address = cmarAddress();   // CMAR, kept there too
    ShowClock clock;
    do {
        runStepsToLimit(counter, budgetedLimit(fullLimit, counter.stepBlocks), [&address]() __attribute__((always_inline)) {
            address = executeMicroinstructionAt(address);
            // The listing of the step comes before its break message.
            if (listEveryStep || pointAt(tracePointCountAt, address)) listTraceRunStep();
            if constexpr (checkBreaks) checkBreakPointsAt(address);
        });
        if (!wrapStepCount(counter)) break;
        if (clock.due()) consoleFlush();
    } while (true);
    runCounter = counter;
}

}  // namespace

// The run of the R command with the trace listing after every step in place
// of the step counter display.
void traceRun() {
    RunLimits limits;
    if (!askRunStart(limits, traceNoLimitLine)) return;
    StepCounter counter{0, 0};
    if (listingFileOpen) consoleWrite(savingLine);
    consoleFlush();

    const int limit = stepLimit(limits);
    beginRunInterrupts();
    beginTraceRunListing();
    if (!tracePointMode) {
        breakCheckEnabled ? traceSteps<true, true>(counter, limit) : traceSteps<true, false>(counter, limit);
    } else {
        breakCheckEnabled ? traceSteps<false, true>(counter, limit) : traceSteps<false, false>(counter, limit);
    }
    endTraceRunListing();
    endRunInterrupts();
    finishRun(counter, limits);
}
