// Error reports by number and the CM and MM address checks.
#pragma once

#include <cstdint>

// The console's error numbers. Each has its message in the one table of
// errors.cpp, which keeps the entries in this order.
enum ErrorNumber : int {
    ErrorUndefinedCode = 1,           // a microinstruction field holds a code without meaning
    ErrorStackEmpty = 2,              // a return with the CMAR stack empty
    ErrorMMAddress = 3,               // an MM address outside 0-3FF
    ErrorCMAddress = 4,               // a CM address outside 0-3FF
    ErrorLoadFileFormat = 5,          // a load file without its header line
    ErrorIllegalCharacter = 6,        // a character that is no hexadecimal digit
    ErrorIllegalInput = 7,            // an answer the dialog cannot take
    ErrorUndefinedIoInstruction = 8,  // an I/O operation code on IR that means nothing
    ErrorUndefinedIoDevice = 9,       // an I/O device number on IR that means nothing
    ErrorKeyInSetResetDisplay = 10,
    ErrorKeyInRegBusCmMm = 11,
    ErrorNoIoData = 12,               // the card reader has no more data
    ErrorIllegalCommand = 13,
    ErrorStackOverflow = 14,          // a call with the CMAR stack full
    ErrorBreakPointOverflow = 15,     // an eleventh break point
    ErrorTracePointOverflow = 16,     // an eleventh trace point
    ErrorIo = 17,                     // a file that cannot be opened, read or written
};

void reportError(ErrorNumber number);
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
