// Where each word of an assembled source came from: the source line that
// placed it, the labels that name its address and that line's items. A CMAR
// seen at a break point or in a trace leads through it to its line, and a
// list of memory can show each word's label and source beside it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "asm/assembler.h"

struct WordSource {
    int line = 0;                      // the line that placed the word, from 1
    std::vector<std::string> labels;   // the labels naming its address, in name order
    // The line's items: without its labels and its comment, each run of
    // blanks, tabs and commas written as one blank. Every word of a
    // main-memory line has the whole line's items.
    std::string items;
};

// Per address, the source of every word that `result` (the assembly of
// `source` without errors) placed.
std::map<unsigned, WordSource> wordSources(std::string_view source, const AssemblyResult& result);
