// The F command and the listing destination of dumps and trace listings.
#pragma once

#include <cstdio>
#include <string_view>

extern FILE* listingFile;
extern bool listingFileOpen;

void fileCommand();
// Closes the listing file when it is open and clears listingFileOpen.
void closeListingFile();
// Writes out what has been listed so far; error 17 when a write to the
// listing file has failed since the last check.
void flushListingFile();
// Listing text goes to the listing file while it is open, else to the console.
void listingWrite(std::string_view text);
// Line end of a listing line: CR LF in the file, LF on the console.
void listingEndLine();
