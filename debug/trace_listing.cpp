#include <cstdio>

#include "console/console_io.h"
#include "console/file_command.h"
#include "console/listing_forms.h"
#include "console/selector.h"
#include "debug/trace.h"

namespace {

constexpr uint16_t itemBit(int code) { return uint16_t(1u << code); }

// A listing line to the listing destination, with its line end.
void writeListingLine(char* line, char* end) {
    if (listingFileOpen) {
        end = putText(end, "\r\n");
        std::fwrite(line, 1, size_t(end - line), listingFile);
    } else {
        *end++ = '\n';
        consoleWrite(std::string_view(line, size_t(end - line)));
    }
}

}  // namespace

void listTraceLines() {
    printTraceHeader(listingFileOpen);
    printTraceValues();
}

void printTraceValues() {
    // Every value text is as wide as its header text: 99 characters at most.
    char line[128];
    char* out = line;
    const MachineState& m = machine;
    uint16_t items = traceItems;
    if (items & itemBit(SelCMAR)) out = putCmarValue(out, m.CMAR);
    if (items & itemBit(SelMAR)) out = putMarValue(out, m.MAR);
    if (items & itemBit(SelC)) out = putCValue(out, m.C);
    if (items & itemBit(SelPC)) out = putWordValue(out, m.PC);
    if (items & itemBit(SelIR)) out = putWordValue(out, m.IR);
    if (items & itemBit(SelFLAG)) out = putFlagsValue(out, m);
    if (items & itemBit(SelFSR)) out = putFsrValue(out, m.FSR);
    if (items & itemBit(SelGeneralRegister)) {
        for (int n = 0; n < 8; ++n) {
            if (traceRegisters & (1u << n)) out = putWordValue(out, m.R[n]);
        }
    }
    if (items & itemBit(SelLBUS)) out = putWordValue(out, m.LBUS);
    if (items & itemBit(SelRBUS)) out = putWordValue(out, m.RBUS);
    if (items & itemBit(SelABUS)) out = putWordValue(out, m.ABUS);
    if (items & itemBit(SelSBUS)) out = putWordValue(out, m.SBUS);
    if (items & itemBit(SelIOBUS)) out = putWordValue(out, m.IOBUS);
    writeListingLine(line, out);
}
