// Tracing: trace points, trace item selection, the trace listing, the trace
// run and the T command that reaches them.
#pragma once

#include <cstdint>

#include "console/register_table.h"
#include "debug/point_table.h"

// ---- trace points (trace_points.cpp) ------------------------------------
extern PointEntry tracePoints[pointTableSize];
// Set once a trace-point dialog ends with a point in use: from then on only
// the steps that end at a trace point are listed.
extern bool tracePointMode;
// Entries in use per address, kept by the dialog.
extern uint8_t tracePointCountAt[pointIndexSize];

void traceCommand();
void tracePointDialog();
// Trace points free, tracePointMode false, selection CMAR alone (part of initRegisters).
void clearTraceState();

// ---- trace items (trace_items.cpp) --------------------------------------
// One bit per item, the bit number being the item's selector code (0-15).
extern uint16_t traceItems;
// One bit per general register R0-R7 (bit n for Rn).
extern uint8_t traceRegisters;

void traceItemDialog();
// The S)et, R)eset and D)isplay sub-commands of the dialog; the display shows
// the header line on the console, even while a listing file is open.
void selectTraceItems();
void deselectTraceItems();
void displayTraceItems();
// The header line of the selection: to the listing file when `toListingFile`
// (callers pass it only while the file is open), else to the console.
void printTraceHeader(bool toListingFile);
// The selection of a fresh start: CMAR alone.
void clearTraceItems();

// One column of the trace listing: a selected item, by its index in the
// register table, whose order is the listing order.
using TraceColumn = uint8_t;
constexpr int traceColumnLimit = registerCount;
// The columns of the current selection, in listing order; gives their number.
// The one place that picks the columns: the header line, the value line and
// the layout of a trace run all follow it.
int selectedTraceColumns(TraceColumn* columns);

// ---- trace listing (trace_listing.cpp) ----------------------------------
// Used only by the tests: the plain form the trace run's listing must match.
// The value line of the selection, to the listing destination.
void printTraceValues();
// Header and value line of the step just executed, formed afresh.
void listTraceLines();

// The listing of one trace run. The selection and the listing destination
// cannot change while the machine runs, so beginTraceRunListing lays out the
// header and value lines once; listTraceRunStep then writes the pair of a
// step with only its digits filled in anew, into a large buffer that goes to
// the listing file in big blocks (to the console buffer when no listing file
// is open). endTraceRunListing writes out what is left.
void beginTraceRunListing();
void listTraceRunStep();
void endTraceRunListing();

// ---- trace run (trace_run.cpp) ------------------------------------------
void traceRun();
