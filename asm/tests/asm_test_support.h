// Helpers shared by the assembler tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "asm/assembler.h"
#include "tests/scratch_dir.h"

// Assembles `source` (file name "test.asm") and gives the word at `address`;
// the test fails when the source has errors or leaves the address empty.
uint64_t assembledWord(std::string_view source, unsigned address);

// The messages of a source that must fail.
std::string assemblyErrors(std::string_view source);

// Runs the built torix5-asm with `arguments` (already quoted as needed) in
// the current directory; gives the exit status and captures both outputs.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};
ToolRun runTool(const std::string& arguments);
