// The S command: CM and MM ranges written as load files (images/load_format.h).
#pragma once

#include <cstdio>

#include "console/memory_table.h"

void saveCommand();
// Checks the start, then the end address, and writes nothing when one is
// out of range; otherwise writes the header line and one record per address.
void saveImage(FILE* file, const MemoryEntry& memory, unsigned start, unsigned end);
