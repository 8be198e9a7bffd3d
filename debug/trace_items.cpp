#include "console/console_io.h"
#include "console/file_command.h"
#include "console/menu_dialog.h"
#include "console/register_table.h"
#include "console/selector.h"
#include "debug/trace.h"
#include "machine/machine_state.h"

uint16_t traceItems = 1u << SelCMAR;
uint8_t traceRegisters = 0;

namespace {

constexpr const char* itemPrompt = "   TD?";

constexpr uint16_t itemBit(int code) { return uint16_t(1u << code); }

// The item bits of the table's registers on one of D's lines, R0-R7 aside
// (they come with their own mask): "*" selects the register line's and every
// general register, "B*" the bus line's.
constexpr uint16_t lineItems(ListingLine line) {
    uint16_t items = 0;
    for (const RegisterEntry& e : registerTable) {
        if (e.line == line && e.general < 0) items |= itemBit(e.code);
    }
    return items;
}
constexpr uint16_t allRegisterItems = lineItems(ListingLine::Registers);
constexpr uint16_t busItems = lineItems(ListingLine::Buses);
constexpr uint16_t singleItems = allRegisterItems | busItems;

// Adds or removes items and general registers; item 0 then stands for
// "some general register is selected".
void changeSelection(uint16_t items, uint8_t registers, bool select) {
    if (select) {
        traceItems |= items;
        traceRegisters |= registers;
    } else {
        traceItems &= uint16_t(~items);
        traceRegisters &= uint8_t(~registers);
    }
    if (traceRegisters != 0) {
        traceItems |= itemBit(SelGeneralRegister);
    } else {
        traceItems &= uint16_t(~itemBit(SelGeneralRegister));
    }
}

// The select and deselect loops: one "    DEVICE ?" answer after another.
void changeTraceItems(bool select) {
    for (;;) {
        consolePut(' ');
        int registerNumber = 0;
        int code = selectDevice(registerNumber);
        switch (code) {
            case SelEnd:
                return;
            case SelGeneralRegister:
                changeSelection(0, uint8_t(1u << registerNumber), select);
                break;
            case SelAllRegisters:
                changeSelection(allRegisterItems, 0xFF, select);
                break;
            case SelGeneralGroup:
                changeSelection(0, 0xFF, select);
                break;
            case SelBusGroup:
                changeSelection(busItems, 0, select);
                break;
            default:
                // A single item; CM and MM have no column, and an unknown
                // answer has had its error report.
                if (code >= 0 && code < 16 && (singleItems & itemBit(code)) != 0) {
                    changeSelection(itemBit(code), 0, select);
                }
                break;
        }
    }
}

}  // namespace

void clearTraceItems() {
    traceItems = itemBit(SelCMAR);
    traceRegisters = 0;
}

// The help line of an unknown answer stands on a line of its own here.
void traceItemDialog() {
    setResetDisplayDialog(itemPrompt, {selectTraceItems, deselectTraceItems, displayTraceItems},
                          MenuHelpLine::OwnLine);
}

void selectTraceItems() { changeTraceItems(true); }
void deselectTraceItems() { changeTraceItems(false); }
void displayTraceItems() { printTraceHeader(false); }

int selectedTraceColumns(TraceColumn* columns) {
    int count = 0;
    const uint16_t items = traceItems;
    for (int i = 0; i < registerCount; ++i) {
        const RegisterEntry& e = registerTable[i];
        const bool selected = e.general >= 0 ? (items & itemBit(SelGeneralRegister)) != 0 &&
                                                   (traceRegisters & (1u << e.general)) != 0
                                             : (items & itemBit(e.code)) != 0;
        if (selected) columns[count++] = TraceColumn(i);
    }
    return count;
}

void printTraceHeader(bool toListingFile) {
    char line[listingLineRoom];
    char* out = line;
    TraceColumn columns[traceColumnLimit];
    const int count = selectedTraceColumns(columns);
    for (int i = 0; i < count; ++i) out = putText(out, registerTable[columns[i]].header);
    listingWriteLine(std::string_view(line, size_t(out - line)), toListingFile);
}
