/*
 * Keeps the trace points and the trace point mode, and offers the T menu: A opens the point dialog
 * on this table, G starts the trace run, D opens the item dialog. clearTraceState resets points,
 * mode and items together.
 */
#include <iterator>

#include "console/menu_dialog.h"
#include "debug/trace.h"

PointEntry tracePoints[pointTableSize];
// When true, traceRun lists only steps whose address pointAt finds in tracePointCountAt; when
// false, it lists every step.
bool tracePointMode = false;
uint8_t tracePointCountAt[pointIndexSize];

namespace {

constexpr const char* tracePrompt = "  T?";
constexpr const char* traceHelp = "Please key in A)ddress, G)o, D)evice or \".\"(end)";

constexpr MenuChoice traceChoices[] = {
    {'A', "DDRESS", tracePointDialog},
    {'G', "O", traceRun},
    {'D', "EVICE", traceItemDialog},
};

constexpr PointTable tracePointTable = {tracePoints, tracePointCountAt};

constexpr PointDialog tracePointDialogTexts = {"   TA?", "    ADRS ?", ErrorTracePointOverflow, tracePointTable, &tracePointMode};

}  // namespace

void clearTraceState() {
    clearPoints(tracePointTable);
    tracePointMode = false;
    clearTraceItems();
}

void traceCommand() {
    menuDialog(tracePrompt, traceChoices, std::size(traceChoices), traceHelp, MenuHelpLine::AfterAnswer);
}

void tracePointDialog() { pointDialog(tracePointDialogTexts); }
