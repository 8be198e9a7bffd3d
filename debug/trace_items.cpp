#include <cstdio>

#include "console/console_io.h"
#include "console/file_command.h"
#include "console/listing_forms.h"
#include "console/selector.h"
#include "debug/trace.h"

uint16_t traceItems = 1u << SelCMAR;
uint8_t traceRegisters = 0;

namespace {

constexpr const char* itemPrompt = "   TD?";
constexpr const char* itemHelp = "Please key in S)et, R)eset, D)isplay or \".\"(end)";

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

void traceItemDialog() {
    for (;;) {
        consoleWrite(itemPrompt);
        char answer;
        readAnswer(answer);
        answer = upperCase(answer);
        consolePut(answer);
        switch (answer) {
            case '.':
            case carriageReturn:
                consoleEndLine();
                return;
            case 'S':
                consoleWrite("ET\n");
                selectTraceItems();
                break;
            case 'R':
                consoleWrite("ESET\n");
                deselectTraceItems();
                break;
            case 'D':
                consoleWrite("ISPLAY\n");
                printTraceHeader(false);
                break;
            default:
                consoleEndLine();
                consoleWrite(itemHelp);
                consoleEndLine();
                break;
        }
    }
}

void selectTraceItems() { changeTraceItems(true); }
void deselectTraceItems() { changeTraceItems(false); }

void printTraceHeader(bool toListingFile) {
    // 100 characters with everything selected, and the line end.
    char line[128];
    char* out = line;
    uint16_t items = traceItems;
    if (items & itemBit(SelCMAR)) out = putText(out, cmarHeaderText);
    if (items & itemBit(SelMAR)) out = putText(out, marHeaderText);
    if (items & itemBit(SelC)) out = putText(out, cHeaderText);
    if (items & itemBit(SelPC)) out = putText(out, pcHeaderText);
    if (items & itemBit(SelIR)) out = putText(out, irHeaderText);
    if (items & itemBit(SelFLAG)) out = putText(out, flagHeaderText);
    if (items & itemBit(SelFSR)) out = putText(out, fsrHeaderText);
    if (items & itemBit(SelGeneralRegister)) {
        for (int n = 0; n < 8; ++n) {
            if (traceRegisters & (1u << n)) out = putRegisterHeader(out, n);
        }
    }
    if (items & itemBit(SelLBUS)) out = putText(out, lbusHeaderText);
    if (items & itemBit(SelRBUS)) out = putText(out, rbusHeaderText);
    if (items & itemBit(SelABUS)) out = putText(out, abusHeaderText);
    if (items & itemBit(SelSBUS)) out = putText(out, sbusHeaderText);
    if (items & itemBit(SelIOBUS)) out = putText(out, iobusHeaderText);
    if (toListingFile && listingFileOpen) {
        out = putText(out, "\r\n");
        std::fwrite(line, 1, size_t(out - line), listingFile);
    } else {
        *out++ = '\n';
        consoleWrite(std::string_view(line, size_t(out - line)));
    }
}
