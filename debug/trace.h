// Tracing: trace points, trace item selection, trace listing, the T command.
#pragma once

#include <cstdint>

#include "debug/break_points.h"

extern PointEntry tracePoints[pointTableSize];
extern bool tracePointMode;
// One bit per item, the bit number being the item's selector code (0-15).
extern uint16_t traceItems;
// One bit per general register R0-R7 (bit n for Rn).
extern uint8_t traceRegisters;

void traceCommand();
void tracePointDialog();
void setTracePoints();
void resetTracePoints();
void displayTracePoints();
void traceItemDialog();
void selectTraceItems();
void deselectTraceItems();
void printTraceHeader(bool toListingFile);
void listTraceStep();
void printTraceValues();
void traceRun();
// Trace points free, tracePointMode false, selection CMAR alone (part of initRegisters).
void clearTraceState();
