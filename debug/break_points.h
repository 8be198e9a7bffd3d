// Break points: the B command's table and the check after every run step.
#pragma once

#include <cstdint>

#include "debug/point_table.h"
#include "machine/machine_state.h"

extern PointEntry breakPoints[pointTableSize];
extern bool breakCheckEnabled;
// Entries in use per address, kept by the dialog.
extern uint8_t breakPointCountAt[pointIndexSize];

// The B command: the S)et, R)eset and D)isplay dialog of the break points.
void breakPointDialog();
// Writes " BREAK !! AT " for every entry in use at CMAR, in index order,
// and raises stopRequest.
void reportBreakPoints();
// Called after each run step while breakCheckEnabled is set; costs one
// look-up when no break point holds CMAR. `cmar` is cmarAddress(), as a run
// loop keeps it in a host register.
inline void checkBreakPointsAt(uint64_t cmar) {
    if (pointAt(breakPointCountAt, cmar)) reportBreakPoints();
}
inline void checkBreakPoints() { checkBreakPointsAt(cmarAddress()); }
// Frees every entry and clears breakCheckEnabled (part of initRegisters).
void clearBreakPoints();
