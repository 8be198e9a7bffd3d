#include "machine/io_devices.h"

#include <cstdio>

#include "console/errors.h"
#include "machine/machine_state.h"

namespace {

// The only valid I/O instructions: operation code (IR bits 0-7) and device
// number (IR bits 8-15).
constexpr unsigned inputOpcode = 0xEC;
constexpr unsigned cardReaderDevice = 0x00;
constexpr unsigned outputOpcode = 0xED;
constexpr unsigned linePrinterDevice = 0x01;

constexpr char cardFileName[] = "KOBU.CRD";
constexpr char printerFileName[] = "KOBU.LPT";

constexpr int endOfDataByte = 0x1A;   // ends the card data wherever it stands

// Opens the card reader's file from its start; error 17 when it cannot be opened.
bool openCardFile() {
    MachineState& m = machine;
    if (m.cardFileOpen) return true;
    m.cardFile = std::fopen(cardFileName, "rb");
    if (m.cardFile == nullptr) {
        reportError(17);
        return false;
    }
    m.cardFileOpen = true;
    return true;
}

// Creates the line printer's file, replacing an existing one; error 17 when
// it cannot be created.
bool openPrinterFile() {
    MachineState& m = machine;
    if (m.printerFileOpen) return true;
    m.printerFile = std::fopen(printerFileName, "wb");
    if (m.printerFile == nullptr) {
        reportError(17);
        return false;
    }
    m.printerFileOpen = true;
    return true;
}

// Puts the next card byte on IOBUS (bits 0-7 cleared). At the end of the data
// IOBUS keeps its value.
void readCard() {
    MachineState& m = machine;
    if (!m.cardFileOpen) {   // closed since the instruction: nothing to read from
        reportError(17);
        return;
    }
    const int c = std::getc(m.cardFile);
    if (c == EOF) {
        if (std::ferror(m.cardFile)) {
            std::clearerr(m.cardFile);   // the next transfer tries again
            reportError(17);
        } else {
            reportError(12);
        }
        return;
    }
    if (c == endOfDataByte) {
        // Keep the end mark in front, so that every later input ends here too.
        std::ungetc(c, m.cardFile);
        reportError(12);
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
        reportError(17);
        return;
    }
    if (std::putc(m.IOBUS & 0xFF, m.printerFile) == EOF) {
        std::clearerr(m.printerFile);   // reported here; the next write is judged by itself
        reportError(17);
    }
}

}  // namespace

void ioInstruction() {
    MachineState& m = machine;
    const unsigned opcode = wordField(m.IR, 0, 7);
    const unsigned device = wordField(m.IR, 8, 15);
    if (opcode == inputOpcode) {
        if (device != cardReaderDevice) {
            reportError(9);
            return;
        }
        if (!openCardFile()) return;   // no transfer; the next instruction tries again
        m.ioState = IoInput;
    } else if (opcode == outputOpcode) {
        if (device != linePrinterDevice) {
            reportError(9);
            return;
        }
        if (!openPrinterFile()) return;
        m.ioState = IoOutput;
    } else {
        reportError(8);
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
        bool failed = std::ferror(m.printerFile) != 0;
        failed = std::fclose(m.printerFile) != 0 || failed;
        m.printerFile = nullptr;
        m.printerFileOpen = false;
        if (failed) reportError(17);
    }
}

void flushPrinterFile() {
    MachineState& m = machine;
    if (!m.printerFileOpen) return;
    std::fflush(m.printerFile);
    if (std::ferror(m.printerFile)) {
        std::clearerr(m.printerFile);   // reported once; later writes are judged by themselves
        reportError(17);
    }
}
