#include "debug/break_points.h"

PointEntry breakPoints[pointTableSize];
bool breakCheckEnabled = false;

void clearBreakPoints() {
    for (PointEntry& entry : breakPoints) entry.used = false;
    breakCheckEnabled = false;
}

// The B dialog and the break check are built with the Run command.
void breakPointDialog() {}
void setBreakPoints() {}
void resetBreakPoints() {}
void displayBreakPoints() {}
void checkBreakPoints() {}
