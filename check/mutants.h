// How strong are a microprogram's checks? The mutation mode assembles the
// microprogram, makes every variant of it that differs from it in one field
// of one microinstruction (another defined code, or a constant, target or
// dispatch base off by one), runs the checks against each variant and
// reports the variants no check catches, by source line and field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/check_file.h"

// One variant: the word at `address` with one field changed.
struct Mutant {
    unsigned address;
    int line;              // of the source line that placed the word
    std::string field;     // "ALUF", "target", ...
    std::string from, to;  // the field's value before and after, as source writes it
    uint64_t word;
};

// Every variant of a CM image's words; `lines` gives the source line of an
// address (0 when unknown).
std::vector<Mutant> mutantsOf(const std::vector<std::pair<unsigned, uint64_t>>& words,
                              const std::vector<int>& lines);

// The mutation mode: prints the report and returns the exit status (0 when
// every variant is caught, 1 when one survives, 2 when it cannot run: the
// source does not assemble, no check loads it, or a check fails on the
// source itself).
int runMutants(const std::string& source, const std::vector<CheckFile>& files,
               const std::vector<std::string>& checkFolders, uint64_t budget, int processes,
               const std::string& workRoot);
