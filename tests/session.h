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

// Runs the built torix5 program with `input` on standard input; returns its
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
