#include "machine/io_devices.h"

#include <cstdio>

#include "console/errors.h"
#include "console/written_file.h"
#include "machine/machine_state.h"

namespace {

constexpr int endOfDataByte = 0x1A;   // ends the card data wherever it stands

// Opens a device's file on its first use (the card reader's from its start,
// the line printer's created anew); error 17 when it cannot be opened.
bool openDeviceFile(FILE*& file, bool& open, const char* name, const char* mode) {
    if (open) return true;
    file = std::fopen(name, mode);
    if (file == nullptr) {
        reportError(ErrorIo);
        return false;
    }
    open = true;
    return true;
}

// Puts the next card byte on IOBUS (bits 0-7 cleared). At the end of the data
// IOBUS keeps its value.
void readCard() {
    MachineState& m = machine;
    if (!m.cardFileOpen) {   // closed since the instruction: nothing to read from
        reportError(ErrorIo);
        return;
    }
    const int c = std::getc(m.cardFile);
    if (c == EOF) {
        if (std::ferror(m.cardFile)) {
            std::clearerr(m.cardFile);   // the next transfer tries again
            reportError(ErrorIo);
        } else {
            reportError(ErrorNoIoData);
        }
        return;
    }
    if (c == endOfDataByte) {
        // Keep the end mark in front, so that every later input ends here too.
        std::ungetc(c, m.cardFile);
        reportError(ErrorNoIoData);
        return;
    }
    m.IOBUS = uint16_t(c);
}

// Writes IOBUS bits 8-15 as one byte; nothing is added. The file is buffered
// (it is flushed at the end of every console command): a write the system
// refuses is reported when the buffer goes out, here or by the flush.
void printByte() {
    MachineState& m = machine;
    if (!m.printerFileOpen) {
        reportError(ErrorIo);
        return;
    }
    if (std::putc(m.IOBUS & 0xFF, m.printerFile) == EOF) {
        std::clearerr(m.printerFile);   // reported here; the next write is judged by itself
        reportError(ErrorIo);
    }
}

}  // namespace

void ioInstruction() {
    MachineState& m = machine;
    switch (ioRequestOf(m.IR)) {
        case IoRequest::Input:
            // No transfer when it cannot be opened; the next instruction tries again.
            if (!openDeviceFile(m.cardFile, m.cardFileOpen, cardFileName, "rb")) return;
            m.ioState = IoInput;
            break;
        case IoRequest::Output:
            if (!openDeviceFile(m.printerFile, m.printerFileOpen, printerFileName, "wb")) return;
            m.ioState = IoOutput;
            break;
        case IoRequest::UndefinedDevice:
            reportError(ErrorUndefinedIoDevice);
            break;
        case IoRequest::UndefinedOperation:
            reportError(ErrorUndefinedIoInstruction);
            break;
    }
}

void deviceTransfer() {
    MachineState& m = machine;
    const IoState state = m.ioState;
    m.ioState = IoIdle;
    if (state == IoInput) {
        readCard();
    } else if (state == IoOutput) {
        printByte();
    }
}

void closeDeviceFiles() {
    MachineState& m = machine;
    if (m.cardFileOpen) {
        std::fclose(m.cardFile);
        m.cardFile = nullptr;
        m.cardFileOpen = false;
    }
    if (m.printerFileOpen) {
        m.printerFileOpen = false;
        closeWrittenFile(m.printerFile);
    }
}

void flushPrinterFile() {
    MachineState& m = machine;
    if (m.printerFileOpen) flushWrittenFile(m.printerFile);
}
