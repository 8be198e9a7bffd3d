// Tracing: trace points, trace item selection, the trace listing, the trace
// run and the T command that reaches them.
#pragma once

#include <cstdint>

#include "debug/point_table.h"
#include "machine/machine_state.h"

// ---- trace points (trace_points.cpp) ------------------------------------
extern PointEntry tracePoints[pointTableSize];
// Set once a trace-point dialog ends with a point in use: from then on only
// the steps that end at a trace point are listed.
extern bool tracePointMode;
// Entries in use per address, kept by the dialog.
extern uint8_t tracePointCountAt[pointIndexSize];

void traceCommand();
void tracePointDialog();
void setTracePoints();
void resetTracePoints();
void displayTracePoints();
// Trace points free, tracePointMode false, selection CMAR alone (part of initRegisters).
void clearTraceState();

// ---- trace items (trace_items.cpp) --------------------------------------
// One bit per item, the bit number being the item's selector code (0-15).
extern uint16_t traceItems;
// One bit per general register R0-R7 (bit n for Rn).
extern uint8_t traceRegisters;

void traceItemDialog();
void selectTraceItems();
void deselectTraceItems();
// The header line of the selection: to the listing file when `toListingFile`
// (and it is open), else to the console.
void printTraceHeader(bool toListingFile);
// The selection of a fresh start: CMAR alone.
void clearTraceItems();

// ---- trace listing (trace_listing.cpp) ----------------------------------
void printTraceValues();
// Header and value line of the step just executed.
void listTraceLines();
// Called after each step of a trace run: lists it unless trace points are in
// force and none holds CMAR (one flag test or one look-up then).
inline void listTraceStep() {
    if (!tracePointMode || pointAt(tracePointCountAt, machine.CMAR)) listTraceLines();
}

// ---- trace run (trace_run.cpp) ------------------------------------------
void traceRun();
