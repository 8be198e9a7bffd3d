#include "debug/quiet_run.h"

#include "debug/break_points.h"
#include "machine/engine.h"
#include "machine/io_devices.h"
#include "machine/machine_state.h"

namespace {

// The steps of a quiet run: R's loop without its progress text. As in R,
// whether break points are checked is chosen once per run; `executed`, when
// not null, gets a mark for the address of every step.
template <bool checkBreaks, bool noteAddresses>
[[gnu::aligned(64)]] void runQuietSteps(StepCounter& runCounter, const int fullLimit, uint8_t* executed) {
    StepCounter counter = runCounter;   // kept in host registers by the loop
    uint64_t address = cmarAddress();   // CMAR, kept there too
    do {
        runStepsToLimit(counter, budgetedLimit(fullLimit, counter.stepBlocks), [&]() __attribute__((always_inline)) {
            if constexpr (noteAddresses) {
                if (address < uint64_t(memoryWords)) executed[address] = 1;
            }
            address = executeMicroinstructionAt(address);
            if constexpr (checkBreaks) checkBreakPointsAt(address);
        });
    } while (wrapStepCount(counter) && runNotStopped());
    runCounter = counter;
}

RunEnding quietRun(const RunLimits& limits, uint8_t* executed) {
    machine.stopRequest = false;
    reportedErrors = ErrorRecord{0, 0};
    overflowLampLit = false;

    StepCounter counter{0, 0};
    const int limit = stepLimit(limits);
    if (executed == nullptr) {
        breakCheckEnabled ? runQuietSteps<true, false>(counter, limit, nullptr)
                          : runQuietSteps<false, false>(counter, limit, nullptr);
    } else {
        breakCheckEnabled ? runQuietSteps<true, true>(counter, limit, executed)
                          : runQuietSteps<false, true>(counter, limit, executed);
    }
    flushPrinterFile();

    RunEnding ending{};
    ending.counter = counter;
    ending.limitReached = counter.stepCount == limits.maxSteps;
    ending.stopped = !runNotStopped();
    ending.overflowLamp = overflowLampLit;
    // The break check follows every step, the last one too: the run stopped
    // at a break point exactly when one is set at the CMAR that step left.
    const bool stepped = counter.stepCount > 0 || counter.stepBlocks > 0;
    ending.breakAddress = ending.stopped && stepped && breakCheckEnabled && pointAt(breakPointCountAt, cmarAddress())
                              ? int(machine.CMAR)
                              : -1;
    ending.errors = reportedErrors;
    return ending;
}

}  // namespace

RunEnding runQuietly(const RunLimits& limits) { return quietRun(limits, nullptr); }

RunEnding runQuietlyNotingAddresses(const RunLimits& limits, uint8_t* executed) { return quietRun(limits, executed); }
