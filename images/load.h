// The L command and the load file format.
#pragma once

#include <cstdio>

void loadCommand();
void loadCMImage(FILE* file);
void loadMMImage(FILE* file);
