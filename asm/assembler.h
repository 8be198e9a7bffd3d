// The microassembler: source text of a CM microprogram or an MM image in,
// memory image out.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asm/load_file.h"

// A source line that placed words: its line number (from 1), the address of
// its first word and how many words it placed (one for a microinstruction,
// one per item of a main-memory line).
struct PlacedLine {
    int line;
    unsigned address;
    unsigned count;
};

struct AssemblyResult {
    MemoryImage image;
    std::vector<std::string> errors;   // "file:line: problem", in line order; empty on success
    // Filled on success only, for the listing: the word lines in source
    // order, and every label with its address, in name order.
    std::vector<PlacedLine> placedLines;
    std::vector<std::pair<std::string, unsigned>> labels;
};

// The directives a source may use (in either case), and the item that sets
// no field.
inline constexpr const char* assemblerDirectives[] = {".cm", ".mm", ".org"};
inline constexpr const char* noOperationItem = "NOP";

// Assembles a whole source. A source is CM unless its first statement is
// ".mm". `fileName` is used in the error messages only.
AssemblyResult assembleSource(std::string_view source, const std::string& fileName);
