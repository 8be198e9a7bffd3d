/*
 * Runs console sessions either in-process, by attaching the console to strings and running the
 * command loop, or through the program under test started by a shell, with input fed from a
 * temporary file and standard output collected from a file or a pipe. An environment variable
 * switches runSession to the external path.
 */
#include "tests/session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/command_loop.h"
#include "console/console_io.h"
#include "tests/program_under_test.h"

namespace {

// Set to run the in-process sessions through the program under test, in the
// same working directory, so that the transcript tests check its bytes and
// files too.
bool sessionsThroughProgram() {
    const char* set = std::getenv("TORIX5_SESSIONS_THROUGH_PROGRAM");
    // A variable that is set but empty counts as unset.
    return set != nullptr && *set != '\0';
}

}  // namespace

std::string programCommand() {
    return programUnderTest("TORIX5_PROGRAM", TORIX5_BINARY);
}

void execProgram() {
    // With exec, the shell replaces itself with the program, so the program keeps the child's
    // process id and receives signals sent to it.
    const std::string command = "exec " + programCommand();
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl itself fails.
    _exit(127);
}

std::string runSession(std::string_view input) {
    if (sessionsThroughProgram()) return runProgram(input);
    std::string output;
    consoleAttachStrings(input, &output);
    commandLoop();
    consoleFlush();
    return output;
}

std::string runProgram(std::string_view input, int* exitStatus) {
    char inName[] = "/tmp/torix5-inXXXXXX";
    char outName[] = "/tmp/torix5-outXXXXXX";
    int inFd = mkstemp(inName);
    int outFd = mkstemp(outName);
    EXPECT_GE(inFd, 0);
    EXPECT_GE(outFd, 0);
    close(inFd);
    close(outFd);
    writeFile(inName, input);
    std::string command = programCommand() + " < " + inName + " > " + outName;
    int status = std::system(command.c_str());
    // Gets -1 when the program did not exit normally, for example when a signal killed it.
    if (exitStatus != nullptr) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string output = readFile(outName);
    unlink(inName);
    unlink(outName);
    return output;
}

std::string runProgramIntoPipe(std::string_view input) {
    writeFile("input.txt", input);
    const std::string command = programCommand() + " < input.txt";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return "";
    std::string output;
    char chunk[1 << 16];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
    EXPECT_EQ(pclose(pipe), 0);
    return output;
}
