// Error reports by number and the CM and MM address checks.
#pragma once

#include <cstdint>

void reportError(int number);
// The message of an error number as the report shows it (it begins with a
// blank); empty for a number without one.
const char* errorMessage(int number);

// The errors reported since the record was last cleared: one bit per error
// number (bit n for error n) and the number of the last report. A program
// that runs the machine without reading the console (torix5-check) clears it
// before a run and learns from it which errors the console would have shown.
struct ErrorRecord {
    uint32_t numbers;
    int last;   // 0 when none
};
extern ErrorRecord reportedErrors;
bool checkCMAddress(int address);   // 0-3FF, else error 4
bool checkMMAddress(int address);   // 0-3FF, else error 3
