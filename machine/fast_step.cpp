/*
 * Cold path of a plain step that reads LBUS from memory.
 */
#include "machine/fast_step.h"

#include "machine/buses_alu.h"
#include "machine/transfers.h"

void takeReadOtherwise() {
    if (driveLbusFromMemory()) {
        completeTakenRead();
    } else {
        // Nothing was read, so phase 5's completion of pending transfers runs here.
        completePendingTransfers();
    }
}
