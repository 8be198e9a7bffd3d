#include "machine/sequencer.h"

#include "console/errors.h"

// Out-of-line reporters for CMAR stack overflow (error 14) and a pop from an empty stack (error
// 2).
void reportStackOverflow() { reportError(ErrorStackOverflow); }

void reportStackEmpty() { reportError(ErrorStackEmpty); }
