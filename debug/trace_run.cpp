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

// The steps of a trace run, one slice of at most `slice` steps; true when
// the slice's end alone stopped them. Whether every step is listed (no trace
// point in force) and whether break points are checked cannot change while
// the machine runs, so each combination has a loop of its own that tests only
// what it needs: the loop of a run that lists nothing costs one look-up per
// step beside the step itself.
template <bool listEveryStep, bool checkBreaks>
[[gnu::aligned(64), gnu::noinline]] bool traceSteps(StepCounter& runCounter, const int fullLimit, int64_t slice) {
    StepCounter counter = runCounter;   // kept in host registers by the loop
    uint64_t address = cmarAddress();   // CMAR, kept there too
    bool sliceEnded = false;
    for (;;) {
        const int limit = budgetedLimit(fullLimit, counter.stepBlocks);
        const int from = counter.stepCount;
        runStepsToLimit(counter, sliceLimit(limit, from, slice), [&address]() __attribute__((always_inline)) {
            address = executeMicroinstructionAt(address);
            // The listing of the step comes before its break message.
            if (listEveryStep || pointAt(tracePointCountAt, address)) listTraceRunStep();
            if constexpr (checkBreaks) checkBreakPointsAt(address);
        });
        slice -= counter.stepCount - from;
        const bool wrapped = wrapStepCount(counter);
        if (!runNotStopped()) break;
        if (slice == 0) {
            sliceEnded = wrapped || counter.stepCount != limit;
            break;
        }
        if (!wrapped) break;
    }
    runCounter = counter;
    return sliceEnded;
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
    // The listing of a long trace run shows on the console as it goes: the
    // output is flushed a few times a second, between two slices.
    ShowClock clock;
    RunLoop loop;
    if (!tracePointMode) {
        loop = breakCheckEnabled ? traceSteps<true, true> : traceSteps<true, false>;
    } else {
        loop = breakCheckEnabled ? traceSteps<false, true> : traceSteps<false, false>;
    }
    runInSlices(
        [&](int64_t slice) { return loop(counter, limit, slice); },
        [&] {
            if (clock.due()) consoleFlush();
        });
    endTraceRunListing();
    endRunInterrupts();
    finishRun(counter, limits);
}
