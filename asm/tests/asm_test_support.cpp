/*
 * Test helpers that assemble a source in memory and check that it succeeded or failed. Others run
 * the built assembler program through the shell and collect its exit status and both output
 * streams from temporary files.
 */
#include "asm/tests/asm_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/program_under_test.h"

uint64_t assembledWord(std::string_view source, unsigned address) {
    AssemblyResult result = assembleSource(source, "test.asm");
    std::string messages;
    for (const std::string& error : result.errors) messages += error + "\n";
    EXPECT_TRUE(result.errors.empty()) << "source:\n" << source << "\nerrors:\n" << messages;
    auto found = result.image.words.find(address);
    EXPECT_TRUE(found != result.image.words.end()) << "no word at " << address << " for:\n" << source;
    // When the address is empty, the EXPECT has already failed; all bits set is returned so that a
    // comparison against any real word of at most 40 bits also fails.
    return found != result.image.words.end() ? found->second : ~uint64_t(0);
}

std::string assemblyErrors(std::string_view source) {
    AssemblyResult result = assembleSource(source, "test.asm");
    std::string messages;
    for (const std::string& error : result.errors) messages += error + "\n";
    EXPECT_FALSE(result.errors.empty()) << "no error for:\n" << source;
    EXPECT_TRUE(result.image.words.empty()) << "a failed assembly still gave words";
    return messages;
}

ToolRun runTool(const std::string& arguments) {
    // Both outputs go to fixed file names in the current directory, so runs in one directory must
    // not overlap; the files are removed once read.
    std::string command = programUnderTest("TORIX5_ASM_PROGRAM", TORIX5_ASM_BINARY) + " " + arguments + " >tool.out 2>tool.err";
    int status = std::system(command.c_str());
    ToolRun run;
    // A run that did not exit normally, such as one ended by a signal, reports -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile("tool.out");
    run.err = readFile("tool.err");
    std::filesystem::remove("tool.out");
    std::filesystem::remove("tool.err");
    return run;
}
