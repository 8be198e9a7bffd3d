#include "machine/buses_alu.h"

#include "console/errors.h"

void reportLbusMemoryFault() {
    if (machine.memState != MemRead) {
        reportUndefinedCode();   // no read was requested by the previous step
    } else {
        checkMMAddress(machine.MAR);   // reports error 3
    }
}
