// Which program a test starts. Every test that starts one of the built
// programs (torix5, torix5-asm, torix5-check, torix5-share) takes its command
// from here, so one build of the test suite can be run against another
// build's programs: the test command builds the suite once, under the
// sanitizers, and runs it a second time against the release programs; the
// web edition's tests run it against the node programs.
#pragma once

#include <cstdlib>
#include <string>

// The shell command that starts a program under test: the value of the
// environment variable `variable` when it is set and not empty (a command,
// such as "node build-web/torix5-asm.js"), else `built`, the program built
// beside the tests, quoted for the shell.
inline std::string programUnderTest(const char* variable, const char* built) {
    const char* other = std::getenv(variable);
    if (other != nullptr && *other != '\0') return other;
    return "'" + std::string(built) + "'";
}
