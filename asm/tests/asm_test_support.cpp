#include "asm/tests/asm_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

uint64_t assembledWord(std::string_view source, unsigned address) {
    AssemblyResult result = assembleSource(source, "test.asm");
    std::string messages;
    for (const std::string& error : result.errors) messages += error + "\n";
    EXPECT_TRUE(result.errors.empty()) << "source:\n" << source << "\nerrors:\n" << messages;
    auto found = result.image.words.find(address);
    EXPECT_TRUE(found != result.image.words.end()) << "no word at " << address << " for:\n" << source;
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

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

ToolRun runTool(const std::string& arguments) {
    std::string command = std::string(TORIX5_ASM_BINARY) + " " + arguments + " >tool.out 2>tool.err";
    int status = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readBytes("tool.out");
    run.err = readBytes("tool.err");
    std::filesystem::remove("tool.out");
    std::filesystem::remove("tool.err");
    return run;
}

void AsmScratchDir::SetUp() {
    previous = std::filesystem::current_path();
    std::random_device random;
    dir = std::filesystem::temp_directory_path() /
          ("torix5-asm-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
}

void AsmScratchDir::TearDown() {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
