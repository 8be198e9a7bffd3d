#include "console/console_io.h"
#include "console/file_command.h"
#include "console/listing_forms.h"
#include "console/menu_dialog.h"
#include "console/selector.h"
#include "debug/trace.h"
#include "machine/machine_state.h"

uint16_t traceItems = 1u << SelCMAR;
uint8_t traceRegisters = 0;

namespace {

constexpr const char* itemPrompt = "   TD?";

constexpr uint16_t itemBit(int code) { return uint16_t(1u << code); }

// "*": every register, no bus. The general registers come with their own mask.
constexpr uint16_t allRegisterItems = itemBit(SelPC) | itemBit(SelIR) | itemBit(SelFSR) |
                                      itemBit(SelMAR) | itemBit(SelCMAR) | itemBit(SelC) |
                                      itemBit(SelFLAG);
constexpr uint16_t busItems =
    itemBit(SelLBUS) | itemBit(SelRBUS) | itemBit(SelABUS) | itemBit(SelSBUS) | itemBit(SelIOBUS);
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
    auto take = [&](int code, TraceColumn column) {
        if (items & itemBit(code)) columns[count++] = column;
    };
    take(SelCMAR, TraceColumn::CMAR);
    take(SelMAR, TraceColumn::MAR);
    take(SelC, TraceColumn::C);
    take(SelPC, TraceColumn::PC);
    take(SelIR, TraceColumn::IR);
    take(SelFLAG, TraceColumn::FLAG);
    take(SelFSR, TraceColumn::FSR);
    if (items & itemBit(SelGeneralRegister)) {
        for (int n = 0; n < 8; ++n) {
            if (traceRegisters & (1u << n)) columns[count++] = TraceColumn(int(TraceColumn::R0) + n);
        }
    }
    take(SelLBUS, TraceColumn::LBUS);
    take(SelRBUS, TraceColumn::RBUS);
    take(SelABUS, TraceColumn::ABUS);
    take(SelSBUS, TraceColumn::SBUS);
    take(SelIOBUS, TraceColumn::IOBUS);
    return count;
}

char* putTraceColumnHeader(char* out, TraceColumn column) {
    switch (column) {
        case TraceColumn::CMAR: return putText(out, cmarHeaderText);
        case TraceColumn::MAR: return putText(out, marHeaderText);
        case TraceColumn::C: return putText(out, cHeaderText);
        case TraceColumn::PC: return putText(out, pcHeaderText);
        case TraceColumn::IR: return putText(out, irHeaderText);
        case TraceColumn::FLAG: return putText(out, flagHeaderText);
        case TraceColumn::FSR: return putText(out, fsrHeaderText);
        case TraceColumn::LBUS: return putText(out, lbusHeaderText);
        case TraceColumn::RBUS: return putText(out, rbusHeaderText);
        case TraceColumn::ABUS: return putText(out, abusHeaderText);
        case TraceColumn::SBUS: return putText(out, sbusHeaderText);
        case TraceColumn::IOBUS: return putText(out, iobusHeaderText);
        default: return putRegisterHeader(out, int(column) - int(TraceColumn::R0));
    }
}

char* putTraceColumnValue(char* out, TraceColumn column) {
    const MachineState& m = machine;
    switch (column) {
        case TraceColumn::CMAR: return putCmarValue(out, m.CMAR);
        case TraceColumn::MAR: return putMarValue(out, m.MAR);
        case TraceColumn::C: return putCValue(out, m.C);
        case TraceColumn::PC: return putWordValue(out, m.PC);
        case TraceColumn::IR: return putWordValue(out, m.IR);
        case TraceColumn::FLAG: return putFlagsValue(out, m);
        case TraceColumn::FSR: return putFsrValue(out, m.FSR);
        case TraceColumn::LBUS: return putWordValue(out, m.LBUS);
        case TraceColumn::RBUS: return putWordValue(out, m.RBUS);
        case TraceColumn::ABUS: return putWordValue(out, m.ABUS);
        case TraceColumn::SBUS: return putWordValue(out, m.SBUS);
        case TraceColumn::IOBUS: return putWordValue(out, m.IOBUS);
        default: return putWordValue(out, m.R[int(column) - int(TraceColumn::R0)]);
    }
}

void printTraceHeader(bool toListingFile) {
    char line[listingLineRoom];
    char* out = line;
    TraceColumn columns[traceColumnLimit];
    const int count = selectedTraceColumns(columns);
    for (int i = 0; i < count; ++i) out = putTraceColumnHeader(out, columns[i]);
    listingWriteLine(std::string_view(line, size_t(out - line)), toListingFile);
}
