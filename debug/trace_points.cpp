#include "console/console_io.h"
#include "debug/trace.h"

PointEntry tracePoints[pointTableSize];
bool tracePointMode = false;
uint8_t tracePointCountAt[pointIndexSize];

namespace {

constexpr const char* tracePrompt = "  T?";
constexpr const char* traceHelp = "Please key in A)ddress, G)o, D)evice or \".\"(end)";

constexpr PointTable tracePointTable = {tracePoints, tracePointCountAt};

constexpr PointDialog tracePointDialogTexts = {
    "   TA?",
    "    ADRS ?",
    16,   // THE NUMBER OF TRACE POINT IS OVERFLOW
    tracePointTable,
    &tracePointMode,
};

}  // namespace

void clearTraceState() {
    clearPoints(tracePointTable);
    tracePointMode = false;
    clearTraceItems();
}

void traceCommand() {
    for (;;) {
        consoleWrite(tracePrompt);
        char answer = readEchoedAnswer();
        switch (answer) {
            case '.':
            case carriageReturn:
                consoleEndLine();
                return;
            case 'A':
                consoleWrite("DDRESS\n");
                tracePointDialog();
                break;
            case 'G':
                consoleWrite("O\n");
                traceRun();
                break;
            case 'D':
                consoleWrite("EVICE\n");
                traceItemDialog();
                break;
            default:
                consoleWrite(traceHelp);
                consoleEndLine();
                break;
        }
    }
}

void tracePointDialog() { pointDialog(tracePointDialogTexts); }
void setTracePoints() { setPoints(tracePointDialogTexts); }
void resetTracePoints() { resetPoints(tracePointDialogTexts); }
void displayTracePoints() { displayPoints(tracePointDialogTexts); }
