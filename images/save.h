// The S command: CM and MM ranges written as load files.
#pragma once

#include <cstdio>

void saveCommand();
// Each checks the start, then the end address, and writes nothing when one is
// out of range; otherwise writes the header line and one record per address.
void saveCMImage(FILE* file, unsigned start, unsigned end);
void saveMMImage(FILE* file, unsigned start, unsigned end);
