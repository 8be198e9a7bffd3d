/*
 * Out-of-line slow paths of the transfer phase, kept cold and apart.
 */
#include "machine/transfers.h"

#include "console/errors.h"

void reportWriteOutsideMM() { checkMMAddress(machine.MAR); }

void completeOtherTransfers() { completePendingTransfers(); }
