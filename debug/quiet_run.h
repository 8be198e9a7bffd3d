// A run as the R command makes it once its dialog is answered (the same
// loop, step limit, break check and step budget), without the command's
// opening, progress and closing texts, telling its caller how it ended.
// torix5-check runs its checks through it. What a step itself writes (error
// reports, break messages, the overflow lamp's line) still goes to the
// console, as in any run; the caller learns of it from the records below,
// never from that text.
#pragma once

#include <cstdint>

#include "console/errors.h"
#include "debug/run.h"

struct RunEnding {
    StepCounter counter;   // the steps used: stepBlocks × 8000 (hex) + stepCount
    bool limitReached;     // stepCount reached the limit: R would show " MAX STEPS EXAUSTED"
    bool stopped;          // stopRequest was raised: a halt, an error or a break point
    bool overflowLamp;     // a halt with the overflow lamp (" OV LAMP ON !")
    int breakAddress;      // CMAR when a break point stopped the run, else -1
    ErrorRecord errors;    // the errors the run reported

    uint64_t steps() const { return uint64_t(counter.stepBlocks) * 0x8000 + uint64_t(counter.stepCount); }
    // Neither stopped nor at its limit: runStepBudget ran out first.
    bool budgetUsedUp() const { return !stopped && !limitReached; }
};

// Runs from CMAR as R does with `limits` (stopRequest cleared first, then
// steps until a halt, an error, a break point, the step limit or the end of
// runStepBudget), then flushes the printer file as R does at its end.
// Keyboard interrupts keep their usual effect.
RunEnding runQuietly(const RunLimits& limits);

// The same run, noting in `executed` (memoryWords flags, set to 1, never
// cleared) the CM address of every step it takes: which words of CM the
// run used. torix5-check's mutation mode needs not run a check again for a
// variant of a word the check never executes.
RunEnding runQuietlyNotingAddresses(const RunLimits& limits, uint8_t* executed);
