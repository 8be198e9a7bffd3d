// Files the program writes (the listing file, the line printer's file, save
// files): closing and flushing them, with error 17 when the system refused
// some of the bytes.
#pragma once

#include <cstdio>

// Closes the file and sets `file` to nullptr. Error 17 (reported once) when a
// write to it failed earlier or the close itself failed, that is when the
// file did not reach the disk whole; false then.
bool closeWrittenFile(FILE*& file);

// Writes out what is buffered for the file. Error 17 when the file holds a
// write failure; the failure is then cleared, so that it is reported once and
// later writes are judged by themselves.
void flushWrittenFile(FILE* file);
