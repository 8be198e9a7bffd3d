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
// The line end of a listing line: CR LF for lines bound for the listing
// file (`toListingFile`), LF for the console. Writers that build whole lines
// in a buffer of their own take it from here.
constexpr std::string_view listingLineEnd(bool toListingFile) { return toListingFile ? "\r\n" : "\n"; }
// One whole listing line, `text` and its line end: to the listing file when
// `toListingFile` (the file must then be open), else to the console.
void listingWriteLine(std::string_view text, bool toListingFile);
// One whole listing line to the listing file while it is open, else to the console.
inline void listingWriteLine(std::string_view text) { listingWriteLine(text, listingFileOpen); }
