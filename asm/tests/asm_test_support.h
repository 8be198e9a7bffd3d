// Helpers shared by the assembler tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "asm/assembler.h"

// Assembles `source` (file name "test.asm") and gives the word at `address`;
// the test fails when the source has errors or leaves the address empty.
uint64_t assembledWord(std::string_view source, unsigned address);

// The messages of a source that must fail.
std::string assemblyErrors(std::string_view source);

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

// Runs the built torix5-asm with `arguments` (already quoted as needed) in
// the current directory; gives the exit status and captures both outputs.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};
ToolRun runTool(const std::string& arguments);

// A fixture whose tests run in a fresh empty working directory.
class AsmScratchDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path dir;

private:
    std::filesystem::path previous;
};
