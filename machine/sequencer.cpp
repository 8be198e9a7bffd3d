#include "machine/sequencer.h"

#include "console/errors.h"

void reportStackOverflow() { reportError(14); }

void reportStackEmpty() { reportError(2); }
