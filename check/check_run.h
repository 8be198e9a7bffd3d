// Running one check: the machine brought to its state at program start,
// the check's set-up done on it directly, its runs made by the run code of
// the R command (runQuietly), its expectations compared with the machine,
// the printer file and how each run ended. A failed check also gets the
// console session that replays it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asm/load_file.h"
#include "check/check_file.h"

// Where the names of a check file lead.
struct CheckPlace {
    std::string folder;        // the folder under check: names are found here
    std::string checkFolder;   // "@NAME" is found here, beside the check file
    // A submission's folder: its names must lead to files inside it, so that
    // no name and no symbolic link of a submission reads a file elsewhere.
    bool confined = false;
};

// A memory image that stands for the assembly of one source file, whatever
// that file holds (the variants of the mutation mode).
struct SourceStandIn {
    std::string path;   // the source's canonical path; empty for none
    const MemoryImage* image = nullptr;
};

struct CheckOptions {
    uint64_t budget = 1000000;   // steps a run without a limit may take (budget N changes it)
    SourceStandIn standIn;
    bool stopAtFirstFailure = false;   // the mutation mode needs only pass or fail
    bool wantReplay = true;
    bool recordStates = false;         // a MachineView after every run (CheckOutcome::states)
    uint8_t* executed = nullptr;       // when set, marks the CM address of every step of the runs
};

// What a run left that anything could look at: every register, bus and
// flag, the CMAR stack, MM, the printer's bytes, the steps and the ending,
// each as a name and a text. Two runs left the same machine when their
// views are equal; the mutation mode names what differs.
using MachineView = std::vector<std::pair<std::string, std::string>>;

// A file the replay session loads or uses, written beside it.
struct ReplayFile {
    std::string name;
    std::string bytes;
};

// What to type into torix5 to see a failure, and the files it needs.
struct Replay {
    std::string session;
    std::vector<ReplayFile> files;
};

struct Failure {
    int line;   // of the statement that failed, in the check file
    std::string text;
};

struct CheckOutcome {
    bool passed = true;
    std::vector<Failure> failures;
    bool replayable = false;   // the check ran far enough for its replay to show something
    bool standInUsed = false;  // a load took the stand-in image of CheckOptions
    Replay replay;
    std::vector<MachineView> states;   // one per run, with CheckOptions::recordStates
};

// Runs one check of `file` in the current directory, which receives the
// device files KOBU.CRD and KOBU.LPT. The console must be attached to
// something that takes its output (the runs' error reports, break messages
// and overflow lamp).
CheckOutcome runCheck(const CheckFile& file, const Check& check, const CheckPlace& place, const CheckOptions& options);

// The canonical form of a path (symbolic links resolved); empty when it
// leads nowhere.
std::string canonicalPath(const std::string& path);

// The whole of a file; false, with `problem` set, when it cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& problem);
