// The break-point and trace-point tables: ten entries each, kept in index
// order, plus a count of the entries in use at every address so that the
// run loops can test a step with one look-up instead of a scan.
#pragma once

#include <cstdint>

#include "console/errors.h"
#include "console/menu_dialog.h"

// One entry of the break-point and trace-point tables.
struct PointEntry {
    bool used;
    int16_t address;   // meaningful only while used
};

constexpr int pointTableSize = 10;
// Addresses a point can hold: parseHex3 gives 000-FFF.
constexpr int pointIndexSize = 0x1000;

struct PointTable {
    PointEntry* entries;   // pointTableSize entries
    uint8_t* countAt;      // pointIndexSize counters: entries in use per address
};

// True when an entry in use holds `address` (cmarAddress(), so a CMAR below
// zero is beyond the table); `countAt` is a table's counters.
inline bool pointAt(const uint8_t* countAt, uint64_t address) {
    return address < uint64_t(pointIndexSize) && countAt[address] != 0;
}

// Takes the lowest free entry for `address`; false when all ten are in use.
bool addPoint(const PointTable& table, int16_t address);
// Frees every entry in use that holds `address`.
void removePoints(const PointTable& table, int16_t address);
// Frees every entry (their addresses stay, as unused entries).
void clearPoints(const PointTable& table);
bool anyPointInUse(const PointTable& table);

// The dialog shared by the B command and the T command's A)ddress choice:
// the two differ only in their prompts, their overflow error, their table and
// the flag they set when they end with a point in use.
struct PointDialog {
    const char* prompt;          // the sub-command prompt
    const char* addressPrompt;   // the "ADRS ?" prompt of Set and Reset
    ErrorNumber overflowError;   // reported for an eleventh point
    PointTable table;
    bool* inUseFlag;             // set when the dialog ends with an entry in use
};

// The S)et, R)eset and D)isplay dialog of a table.
void pointDialog(const PointDialog& dialog);
