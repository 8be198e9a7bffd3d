// What torix5-check reports: the PASS and FAIL lines, the table of a class,
// the JUnit XML and Gradescope files, and the replay folders of failures.
#pragma once

#include <string>
#include <vector>

#include "check/check_file.h"
#include "check/check_run.h"

// One check's result as reported.
struct CheckResult {
    bool passed = false;
    std::vector<Failure> failures;
    std::string replay;   // the replay's session file, empty when none was written
};

// The results of every check of every check file on one folder.
struct FolderResult {
    std::string label;                            // the folder's name in the table
    std::vector<std::vector<CheckResult>> files;  // [check file][check]
};

// Results pass from a worker process to the program as text.
std::string encodeFolderResult(const FolderResult& result);
bool decodeFolderResult(const std::string& text, FolderResult& result);

// The checks' results of a folder when its process gave none: every check
// failed, with the reason.
FolderResult failedFolder(const std::string& label, const std::vector<CheckFile>& files, const std::string& reason);

// Writes a failure's replay into `directory` (created as needed): the
// session as session.txt beside the files it uses. Returns the session's
// path, or an empty string (with `problem` set) when it cannot be written.
std::string writeReplay(const std::string& directory, const Replay& replay, std::string& problem);
// The folder of a check's replay within the replays' folder.
std::string replayFolderName(const CheckFile& file, int checkIndex);

// "PASS  file:line: name", or "FAIL ..." with a line per failure and the replay.
std::string checkLines(const CheckFile& file, const Check& check, const CheckResult& result);
// The closing line: how many checks passed and the points.
std::string summaryLine(const std::vector<CheckFile>& files, const std::vector<FolderResult>& folders);
// The table of a class: a row per folder, a column per check, the points.
std::string classTable(const std::vector<CheckFile>& files, const std::vector<FolderResult>& folders);

std::string junitXml(const std::vector<CheckFile>& files, const std::vector<FolderResult>& folders);
std::string gradescopeJson(const std::vector<CheckFile>& files, const FolderResult& folder);
