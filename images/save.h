// The S command: CM and MM ranges written as load files.
#pragma once

#include <cstdio>

void saveCommand();
void saveCMImage(FILE* file, unsigned start, unsigned end);
void saveMMImage(FILE* file, unsigned start, unsigned end);
