#include "machine/io_devices.h"

#include <cstdio>

#include "console/errors.h"
#include "machine/machine_state.h"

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
    if (machine.printerFileOpen && std::fflush(machine.printerFile) != 0) reportError(17);
}

// The I/O instructions are built with the engine.
void ioInstruction() {}
void deviceTransfer() {}
