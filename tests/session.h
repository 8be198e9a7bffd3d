// Helpers for transcript tests: run a whole console session in-process or
// through the built program, inside a scratch working directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "tests/scratch_dir.h"

// Runs the command loop on `input` and returns every byte written to the console.
std::string runSession(std::string_view input);

// The program under test, as a shell command: the built torix5, or the
// command in TORIX5_PROGRAM (another build or face of the same program, such
// as the release build's torix5 or the node runner of the web edition,
// "node build-web/torix5.js"; tests/program_under_test.h). Every test that
// starts the program starts it through this or execProgram, so that every
// such test can run against every face.
std::string programCommand();
// Replaces the calling process (a forked child, its standard streams in
// place) with the program under test; the program keeps the child's process
// id. Never returns: when the program cannot start, the child ends with 127.
[[noreturn]] void execProgram();

// With TORIX5_SESSIONS_THROUGH_PROGRAM set, the sessions that runSession
// would run in-process run through the program under test instead.
// Convention: a test suite whose name ends in "Transcripts" holds whole
// sessions checked by their console bytes and files alone (never by the
// machine's state in this process), so it passes through every face; the
// web edition's tests run every such suite with the node runner as the
// program.

// Runs the program under test with `input` on standard input; returns its
// standard output. `exitStatus` receives the exit status when given.
std::string runProgram(std::string_view input, int* exitStatus = nullptr);
// The same with a pipe as its standard output, in the working directory
// (which gets the input as input.txt).
std::string runProgramIntoPipe(std::string_view input);

// The output a session shows before its first prompt. Defined here (inline),
// so that constants of other test files built from it at start-up see it
// already initialized, whatever the order of the files.
inline const std::string startupText = "\n\n   *** TORIX-5 SIMULATOR for Win32 (Ver. 1.0) ***\n";
// The output of the shut-down after E ("END" echo included).
inline const std::string endText = "END\n   TORIX-5 TERMINATED \n";

// The text of one error report, as the console shows it.
inline std::string errorReport(int number, const std::string& message) {
    char head[16];
    std::snprintf(head, sizeof head, "\nERROR%3d", number);
    return head + message + "\n\n";
}
