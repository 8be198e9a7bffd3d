/*
 * Shared point tables: a fixed array of entries, each with a used mark and an address, plus a
 * count per address for addresses in [0, pointIndexSize), so a run step tests an address with one
 * look-up. addPoint and removePoints keep the counts in step with the entries, and clearPoints
 * zeroes both. pointDialog stores the dialog in openDialog because the menu's sub-commands take no
 * arguments, then marks the dialog's in-use flag when entries remain.
 */
#include "debug/point_table.h"

#include <string>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/hex.h"

namespace {

constexpr const char* displayIndent = "     ";

// Addresses outside this range are still stored as entries but are never counted, so a count
// look-up cannot see them.
bool isIndexed(int16_t address) { return address >= 0 && address < pointIndexSize; }

// Reads one "ADRS ?" answer; false when it ends the sub-command (an empty
// answer or one beginning with ".").
bool readPointAddress(const PointDialog& dialog, int16_t& address) {
    consoleWrite(dialog.addressPrompt);
    std::string answer = readText(10);
    if (answer.empty() || answer[0] == '.') return false;
    address = int16_t(parseHex3(answer));
    return true;
}

}  // namespace

// Takes the first free slot and does not check for duplicates; the same address twice takes two
// slots and gets a count of 2. Returns false when all pointTableSize slots are used.
bool addPoint(const PointTable& table, int16_t address) {
    for (int i = 0; i < pointTableSize; ++i) {
        PointEntry& entry = table.entries[i];
        if (entry.used) continue;
        entry.used = true;
        entry.address = address;
        if (isIndexed(address)) ++table.countAt[address];
        return true;
    }
    return false;
}

// Frees every entry at the address, one decrement each, so a count built by repeated adds returns
// to zero.
void removePoints(const PointTable& table, int16_t address) {
    for (int i = 0; i < pointTableSize; ++i) {
        PointEntry& entry = table.entries[i];
        if (!entry.used || entry.address != address) continue;
        entry.used = false;
        if (isIndexed(address)) --table.countAt[address];
    }
}

void clearPoints(const PointTable& table) {
    for (int i = 0; i < pointTableSize; ++i) table.entries[i].used = false;
    for (int a = 0; a < pointIndexSize; ++a) table.countAt[a] = 0;
}

bool anyPointInUse(const PointTable& table) {
    for (int i = 0; i < pointTableSize; ++i) {
        if (table.entries[i].used) return true;
    }
    return false;
}

namespace {

void setPoints(const PointDialog& dialog) {
    int16_t address;
    while (readPointAddress(dialog, address)) {
        if (!addPoint(dialog.table, address)) reportError(dialog.overflowError);
    }
}

void resetPoints(const PointDialog& dialog) {
    int16_t address;
    while (readPointAddress(dialog, address)) removePoints(dialog.table, address);
}

void displayPoints(const PointDialog& dialog) {
    for (int i = 0; i < pointTableSize; ++i) {
        const PointEntry& entry = dialog.table.entries[i];
        if (!entry.used) continue;
        char line[3];
        writeHexDigits(line, uint16_t(entry.address), 3);
        consoleWrite(displayIndent);
        consoleWrite(std::string_view(line, 3));
        consoleEndLine();
    }
}

// The dialog being run: the menu's sub-commands take no arguments.
const PointDialog* openDialog = nullptr;

void setOpenDialogPoints() { setPoints(*openDialog); }
void resetOpenDialogPoints() { resetPoints(*openDialog); }
void displayOpenDialogPoints() { displayPoints(*openDialog); }

}  // namespace

void pointDialog(const PointDialog& dialog) {
    // Must be set before the menu runs, since the three wrappers dereference it.
    openDialog = &dialog;
    setResetDisplayDialog(dialog.prompt, {setOpenDialogPoints, resetOpenDialogPoints, displayOpenDialogPoints},
                          MenuHelpLine::AfterAnswer);
    openDialog = nullptr;
    // Only ever sets the flag here; removing every point leaves it as it was.
    if (anyPointInUse(dialog.table)) *dialog.inUseFlag = true;
}
