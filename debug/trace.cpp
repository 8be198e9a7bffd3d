#include "debug/trace.h"

#include "console/selector.h"

PointEntry tracePoints[pointTableSize];
bool tracePointMode = false;
uint16_t traceItems = 1u << SelCMAR;
uint8_t traceRegisters = 0;

void clearTraceState() {
    for (PointEntry& entry : tracePoints) entry.used = false;
    tracePointMode = false;
    traceItems = 1u << SelCMAR;
    traceRegisters = 0;
}

// The T command and its dialogs are built with the trace run.
void traceCommand() {}
