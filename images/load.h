// The L command and the load file format.
#pragma once

#include <cstdio>

// An open load file and how far its data go. The data end at the end of the
// file or at the first Ctrl-Z byte (1A), wherever it stands.
struct LoadFile {
    FILE* file;
    bool dataEnded;    // no line is left
    bool readFailed;   // the system could not read the file
};

void loadCommand();
// Both read the records behind the header line and store them.
void loadCMImage(LoadFile& in);
void loadMMImage(LoadFile& in);
