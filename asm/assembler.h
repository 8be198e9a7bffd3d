// The microassembler: source text of a CM microprogram or an MM image in,
// memory image out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "asm/load_file.h"

struct AssemblyResult {
    MemoryImage image;
    std::vector<std::string> errors;   // "file:line: problem", in line order; empty on success
};

// Assembles a whole source. A source is CM unless its first statement is
// ".mm". `fileName` is used in the error messages only.
AssemblyResult assembleSource(std::string_view source, const std::string& fileName);
