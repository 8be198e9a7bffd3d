// Break points: the B command's table and the check after every run step.
#pragma once

#include <cstdint>

// One entry of the break-point and trace-point tables.
struct PointEntry {
    bool used;
    int16_t address;
};

constexpr int pointTableSize = 10;

extern PointEntry breakPoints[pointTableSize];
extern bool breakCheckEnabled;

void breakPointDialog();
void setBreakPoints();
void resetBreakPoints();
void displayBreakPoints();
void checkBreakPoints();
// Frees every entry and clears breakCheckEnabled (part of initRegisters).
void clearBreakPoints();
