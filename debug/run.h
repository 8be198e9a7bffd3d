// The R command, and the run dialog, step counters, closing lines and
// keyboard interrupt handling that it shares with the trace run.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>

#include "console/host.h"
#include "machine/machine_state.h"

void runCommand();

// What the run dialog settled: the step limit, or no limit at all.
struct RunLimits {
    int16_t maxSteps;
    bool noLimit;
};

// The answer to " CMAR=?" that keeps CMAR: the run continues where the
// machine stands.
constexpr const char* continueAnswer = "CNT";

// The answer to " MAX STEP=?" that means "no limit".
constexpr int16_t noLimitAnswer = -12345;

// The run dialog: " CMAR=?" (sets CMAR) and " MAX STEP=?". Writes `noLimitLine`
// for the no-limit answer and clears stopRequest. False when no run is to
// start: an empty start address, a limit that is no number (error 7) or the
// end of the console input.
bool askRunStart(RunLimits& limits, const char* noLimitLine);

// The loops run while stepCount is below this (never reached without a limit).
inline int stepLimit(const RunLimits& limits) { return limits.noLimit ? 0x8000 : limits.maxSteps; }

// Steps one run may execute at most; a run that has used them up stops as
// after an interrupt, with its closing lines. No bound (UINT64_MAX) but in a
// harness that must bound every run, such as the fuzz target.
extern uint64_t runStepBudget;

// `limit` lowered so that a run that has wrapped stepCount `stepBlocks` times
// stops once runStepBudget steps are done. The loops work it out at their
// start and at each wrap only, so a step pays nothing for the budget.
inline int budgetedLimit(int limit, int64_t stepBlocks) {
    const uint64_t done = uint64_t(stepBlocks) * 0x8000;
    const uint64_t left = runStepBudget > done ? runStepBudget - done : 0;
    return (limit <= 0 || left >= uint64_t(limit)) ? limit : int(left);
}

// The steps of one run: stepBlocks wraps of 8000 (hex) steps plus stepCount.
struct StepCounter {
    int stepCount;        // 0-7FFF
    int64_t stepBlocks;   // wide enough never to wrap
};

// The wrap of stepCount when it has reached 8000 (hex): true when it wrapped.
inline bool wrapStepCount(StepCounter& counter) {
    if (counter.stepCount != 0x8000) return false;
    counter.stepCount = 0;
    ++counter.stepBlocks;
    return true;
}

// Counts one step; true when stepCount wrapped to 0.
inline bool countStep(StepCounter& counter) {
    ++counter.stepCount;
    return wrapStepCount(counter);
}

// No halt, error, break point or keyboard interrupt.
inline bool runNotStopped() { return machine.stopRequest == 0; }

// Whether a run loop takes another step: no halt or error, no interrupt, and
// stepCount below the limit.
inline bool runGoesOn(int stepCount, int limit) { return runNotStopped() && stepCount < limit; }

// Runs steps until the run stops or stepCount reaches `limit`, counting the
// steps left down instead of testing stepCount and its wrap at every step.
// stepCount may reach 8000 (hex), the limit of a run without one: the caller
// then wraps it. `step` is the work of one step.
// The run loops that call this (runEveryStepShown, runCoalescedShown and
// traceSteps) start on a 64-byte boundary, [[gnu::aligned(64)]], so that
// where their hot code falls on the host's cache lines does not depend on
// the length of whatever code the linker happens to put before them: a
// change elsewhere in the program cannot move them by half a line. Each
// slice of a run is a call of its own (see the slices below): the loops are
// never inlined, and their callers call them through a pointer chosen once
// per run, since a WebAssembly optimiser inlines a function that has only
// one caller whatever it is marked.
template <typename Step>
[[gnu::always_inline]] inline void runStepsToLimit(StepCounter& counter, int limit, Step step) {
    int left = limit - counter.stepCount;
    while (left > 0 && runNotStopped()) {
        step();
        --left;
    }
    counter.stepCount = limit - left;   // unchanged when it was at the limit already
}

// ---- slices ----------------------------------------------------------------
// A run goes in slices: each run loop returns to its caller after at most a
// given number of steps, and the caller calls it again until the run has
// stopped or reached its limit. Between two slices the caller shows what the
// run has counted or listed when that is due, and lets the host in
// (hostLetIn): in the web page that is where a Stop gets in, and the run then
// ends after the last step of the slice, at whatever count. A slice is sized
// by time, from how fast the slice before it went, so it ends at no
// particular count, and the host gets in about a hundred times a second
// whatever the speed of the steps (a trace run listing every step is slower
// than a run that lists nothing by a factor of twenty).
// Returning now and then also lets a just-in-time compiler replace a run
// loop by its optimised code, which it can only do for the loop's next call
// (the node runner's WebAssembly: a loop entered once would run to its end
// in the first, quick translation); so the loops are functions of their own,
// never inlined into the caller that calls them slice after slice.
// A run loop: one slice of at most `slice` steps, counted in the counter;
// true when the slice's end alone stopped it.
using RunLoop = bool (*)(StepCounter& counter, int fullLimit, int64_t slice);

// The slice loop of a run: `runSlice(steps)` runs at most `steps` steps and
// returns true when it stopped for the slice's end alone (the run goes on);
// `between()` comes between two slices, before the host is let in.
constexpr int64_t firstSlice = 4096;
constexpr int64_t smallestSlice = 256;
constexpr int64_t largestSlice = int64_t(1) << 30;

// The steps of the slice after one of `steps` steps that took `took`: as
// many as take `sliceTime` at the same speed, at most eight times as many as
// before.
constexpr std::chrono::microseconds sliceTime{10000};
inline int64_t nextSlice(int64_t steps, std::chrono::steady_clock::duration took) {
    const int64_t ticks = took.count();
    const int64_t wanted = std::chrono::duration_cast<std::chrono::steady_clock::duration>(sliceTime).count();
    int64_t next = ticks > 0 ? steps * wanted / ticks : steps * 8;   // steps <= 2^30: no overflow
    if (next > steps * 8) next = steps * 8;
    if (next < smallestSlice) next = smallestSlice;
    return next < largestSlice ? next : largestSlice;
}

// Steps of every slice when above 0, in place of slices sized by time: the
// tests put the slices' ends where they want them. 0 in the program.
extern int64_t runFixedSlice;

template <typename RunSlice, typename Between>
void runInSlices(RunSlice runSlice, Between between) {
    using Clock = std::chrono::steady_clock;
    int64_t slice = runFixedSlice > 0 ? runFixedSlice : firstSlice;
    for (;;) {
        const Clock::time_point start = Clock::now();
        if (!runSlice(slice)) return;
        if (runFixedSlice <= 0) slice = nextSlice(slice, Clock::now() - start);
        between();
        hostLetIn();
        if (!runNotStopped()) return;
    }
}

// The limit of a run loop's stretch of steps within one count of stepCount
// (0 to 8000 hex): `limit`, or sooner where the slice ends, `sliceLeft`
// steps after stepCount.
inline int sliceLimit(int limit, int stepCount, int64_t sliceLeft) {
    return sliceLeft < int64_t(limit) - stepCount ? stepCount + int(sliceLeft) : limit;
}

// What a run shows while it goes (the counter on a terminal, the listing of
// a trace run) reaches the console a few times a second: between two slices
// the run asks whether the interval has passed since the last time.
struct ShowClock {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();

    // The interval has passed since the last time (which is now).
    bool due() {
        const Clock::time_point now = Clock::now();
        if (now - last < std::chrono::milliseconds(50)) return false;
        last = now;
        return true;
    }
};

// " CPU HALT !", then " MAX STEPS EXAUSTED" or the "STEPS USED" line; then
// the printer and listing files are flushed so that what the run wrote is on disk.
// Records how the run ended in lastFinishedRun.
void finishRun(const StepCounter& counter, const RunLimits& limits);

// How the last R or trace run ended, for a face that shows where a run
// stopped: `runs` counts the runs that have ended; `error` is the number of
// the last error a step reported during the last of them, 0 when none did.
struct FinishedRun {
    uint64_t runs;
    int error;
};
extern FinishedRun lastFinishedRun;

// A keyboard interrupt (SIGINT) between these two calls raises stopRequest
// instead of ending the program; the run loops stop after the current step.
void beginRunInterrupts();
void endRunInterrupts();
