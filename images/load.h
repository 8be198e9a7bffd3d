// The L command and the load file format.
#pragma once

#include <cstdio>
#include <string>

// An open load file and how far its data go. The data end at the end of the
// file or at the first Ctrl-Z byte (1A), wherever it stands.
struct LoadFile {
    FILE* file;
    bool dataEnded;    // no line is left
    bool readFailed;   // the system could not read the file
};

// Reads the next line (LF ends it, one CR before the LF is dropped) and keeps
// at most `keep` of its bytes; the rest of the line is read and dropped.
// False when no line is left.
bool readLoadLine(LoadFile& in, std::string& line, size_t keep);

void loadCommand();
// Both read the records behind the header line and store them.
void loadCMImage(LoadFile& in);
void loadMMImage(LoadFile& in);
