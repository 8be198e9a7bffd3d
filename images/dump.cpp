#include "images/dump.h"

// The D command is built with the listings.
void dumpCommand() {}
