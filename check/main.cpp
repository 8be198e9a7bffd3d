// torix5-check: runs check files (NAME.check) against a microprogram, or
// against every submission folder of a class, with the simulator's own
// machine and run code; see docs/checks.md.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check/check_file.h"
#include "check/check_run.h"
#include "check/mutants.h"
#include "check/process_pool.h"
#include "check/report.h"
#include "check/work_dir.h"
#include "console/console_io.h"

namespace {

// Printed for --help. The exit statuses it lists match main's returns: 2 from usageError, from
// unreadable or unparsable check files and from failed writes; 1 when any check failed.
const char* const usageText =
    "usage: torix5-check [OPTION]... FILE.check... [FOLDER]...\n"
    "       torix5-check --mutants SOURCE.asm [OPTION]... FILE.check...\n"
    "Runs the checks of each FILE.check and prints PASS or FAIL for each, with the\n"
    "expected and the actual value of every expectation that failed. The files a\n"
    "check names are found beside its check file; given FOLDERs, every folder is\n"
    "checked instead (a class of submissions) and a table of the results is printed.\n"
    "\n"
    "  --replays DIR     write the replay of each failure into DIR (default check-replays)\n"
    "  --no-replays      write no replays\n"
    "  --junit FILE      write the results as JUnit XML\n"
    "  --gradescope FILE write the results as Gradescope's results.json (with several\n"
    "                    folders FILE is a folder that gets FOLDER/results.json each)\n"
    "  --jobs N          check at most N folders at once (default: one per processor)\n"
    "  --budget N        steps a run without a limit may take (default 1000000)\n"
    "  --mutants SOURCE  run the checks against variants of the microprogram SOURCE,\n"
    "                    each with one field of one microinstruction changed, and\n"
    "                    report the variants that no check catches\n"
    "  --verbose         in a class, the PASS and FAIL lines of every folder too\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 when every check passes (every variant is caught), 1 when one\n"
    "fails (a variant survives), 2 for a check file or an argument it cannot use.\n";

// The parsed command line. An empty replays, junit, gradescope or mutants string turns that
// feature off.
struct Options {
    std::vector<std::string> checkFiles;
    std::vector<std::string> folders;
    std::string replays = "check-replays";
    std::string junit;
    std::string gradescope;
    std::string mutants;
    // 0 means main uses processorCount() instead.
    int jobs = 0;
    uint64_t budget = 1000000;
    bool verbose = false;
};

// Never returns: it prints the problem and a hint on stderr and exits with status 2, so callers
// use it as a check that stops the program.
[[noreturn]] void usageError(const std::string& problem) {
    std::fprintf(stderr, "torix5-check: %s\n%s", problem.c_str(), "Try 'torix5-check --help'.\n");
    std::exit(2);
}

// Accepts only a whole decimal number from 1 to largest. A leading '-' is refused explicitly
// because strtoull would otherwise turn "-1" into a huge value without an error. "12x" stops at
// 'x', "" consumes nothing, "0" is refused, and overflow sets errno; all of these return false and
// leave value unchanged.
bool readCount(const char* text, uint64_t largest, uint64_t& value) {
    char* end = nullptr;
    // strtoull sets errno only on failure, so a stale value left from an earlier call would reject
    // a good number.
    errno = 0;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || n == 0 || n > largest) return false;
    value = n;
    return true;
}

// Walks argv once, so options and paths can come in any order. Every argument that is not an
// option is stat'ed and sent to folders or to checkFiles by whether it is a directory. The
// function returns only when at least one check file was given; every other problem exits through
// usageError.
Options readArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the following argument by advancing i, so the loop skips it. A missing value
        // exits with status 2.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("torix5-check %s\n", TORIX5_VERSION);
            std::exit(0);
        } else if (arg == "--replays") {
            options.replays = value();
        } else if (arg == "--no-replays") {
            // An empty replays folder is what disables replay writing later. A --replays that
            // comes after this option enables it again.
            options.replays.clear();
        } else if (arg == "--junit") {
            options.junit = value();
        } else if (arg == "--gradescope") {
            options.gradescope = value();
        } else if (arg == "--mutants") {
            options.mutants = value();
        } else if (arg == "--jobs" || arg == "-j") {
            uint64_t n = 0;
            // The cap is 1024 processes.
            if (!readCount(value(), 1024, n)) usageError("--jobs takes a number 1 to 1024");
            options.jobs = int(n);
        } else if (arg == "--budget") {
            uint64_t n = 0;
            if (!readCount(value(), 1000000000000ull, n)) usageError("--budget takes a number of steps, 1 or more");
            options.budget = n;
        } else if (arg == "--verbose" || arg == "-v") {
            options.verbose = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            usageError("unknown option " + arg);
        } else {
            struct stat info;
            // Any stat failure is reported as a missing path, whatever its cause.
            if (::stat(arg.c_str(), &info) != 0) usageError(arg + ": no such file or folder");
            (S_ISDIR(info.st_mode) ? options.folders : options.checkFiles).push_back(arg);
        }
    }
    if (options.checkFiles.empty()) usageError("no check file given");
    // The mutation mode runs each check in its own check file's folder, so submission folders are
    // refused.
    if (!options.mutants.empty() && !options.folders.empty()) usageError("--mutants checks no folders");
    return options;
}

// Returns the folder that holds the canonical path, e.g. "/a/b.check" gives "/a". A file directly
// under the root finds its slash at 0 and gets "/".
std::string directoryOf(const std::string& path) {
    const std::string real = canonicalPath(path);
    const size_t slash = real.find_last_of('/');
    return slash == 0 ? "/" : real.substr(0, slash);
}

// Prefixes the current directory to a relative path. main calls it before it changes into the
// working folder, so the result still points where the user meant. If getcwd fails, the path is
// returned unchanged.
std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr) return path;
    return std::string(here) + "/" + path;
}

// Trailing slashes are removed before the last component is taken: "class/alice/" gives "alice",
// while "/" stays "/".
std::string baseName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Writes the whole text in binary mode. It reports on stderr and returns false on failure. fclose
// is checked as well as fwrite, because buffered data may fail only when it is flushed at close.
bool writeText(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "torix5-check: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "torix5-check: %s: cannot be written\n", path.c_str());
        return false;
    }
    return true;
}

// Runs every check of every file on one folder (or, with no folder, each
// file on its own folder) and writes the replays of the failures.
FolderResult checkFolder(const std::vector<CheckFile>& files, const std::vector<std::string>& checkFolders,
                         const std::string& folder, const std::string& label, const Options& options,
                         const std::string& replayRoot) {
    // result.files gets one vector per check file, with one CheckResult per check in the file's
    // order; main indexes it as files[f][c].
    FolderResult result;
    result.label = label;
    CheckOptions checkOptions;
    checkOptions.budget = options.budget;
    // Replays are wanted only when a replay root is given; an empty root means --no-replays.
    checkOptions.wantReplay = !replayRoot.empty();
    for (size_t f = 0; f < files.size(); ++f) {
        CheckPlace place;
        place.checkFolder = checkFolders[f];
        // With no folder, each check file runs in its own folder and is not confined. With a
        // folder, every file runs against that submission folder and confined is set.
        place.folder = folder.empty() ? checkFolders[f] : folder;
        place.confined = !folder.empty();
        result.files.emplace_back();
        for (size_t c = 0; c < files[f].checks.size(); ++c) {
            CheckOutcome outcome = runCheck(files[f], files[f].checks[c], place, checkOptions);
            CheckResult checkResult;
            checkResult.passed = outcome.passed;
            checkResult.failures = std::move(outcome.failures);
            // Only failing checks whose outcome is replayable get a replay. If writeReplay returns
            // an empty path, its problem is printed and the check stays failed without a replay.
            if (!outcome.passed && outcome.replayable && checkOptions.wantReplay) {
                std::string problem;
                checkResult.replay = writeReplay(replayRoot + "/" + replayFolderName(files[f], int(c)), outcome.replay, problem);
                if (checkResult.replay.empty()) std::fprintf(stderr, "torix5-check: replay: %s\n", problem.c_str());
            }
            result.files.back().push_back(std::move(checkResult));
        }
    }
    return result;
}

// A replay path as the user gave the replays' folder (relative stays relative).
std::string shownPath(const std::string& path, const std::string& absoluteRoot, const std::string& givenRoot) {
    // A path outside the absolute root is returned unchanged. Otherwise the root is swapped for
    // the form the user gave, e.g. root "/home/u/check-replays", given "check-replays", path
    // "/home/u/check-replays/x" gives "check-replays/x".
    if (path.compare(0, absoluteRoot.size(), absoluteRoot) != 0) return path;
    return givenRoot + path.substr(absoluteRoot.size());
}

// Rewrites each non-empty replay path in place. It runs before anything is printed or written, so
// the text and the JUnit and Gradescope reports all show the user's form.
void showReplayPaths(FolderResult& result, const std::string& absoluteRoot, const std::string& givenRoot) {
    for (auto& file : result.files) {
        for (CheckResult& check : file) {
            if (!check.replay.empty()) check.replay = shownPath(check.replay, absoluteRoot, givenRoot);
        }
    }
}

}  // namespace

// Parses the arguments and every check file. If any file has a problem, main exits with 2 before
// anything runs. It then runs one of three modes: mutants, check files in their own folders, or a
// class of folders spread over worker jobs.
int main(int argc, char** argv) {
    const Options options = readArguments(argc, argv);

    // files is sized first so that files[i] matches checkFiles[i]. checkFolders gets entries only
    // for readable files, but any unreadable file leaves a problem and makes main return before
    // checkFolders is used.
    std::vector<CheckFile> files(options.checkFiles.size());
    std::vector<std::string> checkFolders;
    std::vector<std::string> problems;
    for (size_t i = 0; i < options.checkFiles.size(); ++i) {
        std::string text, problem;
        if (!readWholeFile(options.checkFiles[i], text, problem)) {
            problems.push_back(problem);
            continue;
        }
        // Problems are appended rather than stopping the parse, so the errors of every file are
        // reported together.
        parseCheckFile(text, options.checkFiles[i], files[i], problems);
        checkFolders.push_back(directoryOf(options.checkFiles[i]));
    }
    if (!problems.empty()) {
        for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }

    // The console of the runs: their error reports and messages go nowhere.
    static std::string consoleText;
    // The console is handed a pointer to a static string, so the pointer stays valid for the rest
    // of the program.
    consoleAttachStrings("", &consoleText);

    WorkDirectory work;
    if (!work.create()) {
        std::fprintf(stderr, "torix5-check: cannot make a working folder: %s\n", std::strerror(errno));
        return 2;
    }
    // --jobs wins; otherwise main uses one process per processor.
    const int processes = options.jobs > 0 ? options.jobs : processorCount();

    if (!options.mutants.empty()) {
        return runMutants(options.mutants, files, checkFolders, options.budget, processes, work.path);
    }

    // The replay root is made absolute before any chdir, because the single-folder mode changes
    // into the working folder next.
    const std::string replayRoot = options.replays.empty() ? "" : absolute(options.replays);
    std::vector<FolderResult> results;
    if (options.folders.empty()) {
        // Each check file with the files beside it, here in this process.
        if (::chdir(work.path.c_str()) != 0) return 2;
        // An empty folder selects each check file's own folder, and "." is the label.
        results.push_back(checkFolder(files, checkFolders, "", ".", options, replayRoot));
        showReplayPaths(results.back(), replayRoot, options.replays);
        for (size_t f = 0; f < files.size(); ++f) {
            for (size_t c = 0; c < files[f].checks.size(); ++c) {
                std::fputs(checkLines(files[f], files[f].checks[c], results.back().files[f][c]).c_str(), stdout);
            }
        }
    } else {
        std::vector<std::string> labels;
        for (const std::string& folder : options.folders) {
            // Labels are base names of the canonical paths. They name replay subfolders,
            // Gradescope folders and table rows, so "a/alice" and "b/alice" would collide and are
            // refused.
            const std::string label = baseName(canonicalPath(folder));
            for (const std::string& other : labels) {
                if (other == label) usageError("two submission folders are named " + label);
            }
            labels.push_back(label);
        }
        std::vector<std::string> folders;
        for (const std::string& folder : options.folders) folders.push_back(canonicalPath(folder));
        // runJobs calls the lambda for each folder index, with at most processes running at once.
        // Each folder's result travels back as encoded text, and main reads jobs[i] as folder i's
        // outcome.
        const std::vector<JobResult> jobs =
            runJobs(int(folders.size()), processes, work.path, [&](int index) {
                // Each folder's replays go under a subfolder named by its label, so the replays of
                // different submissions do not mix.
                const std::string root = replayRoot.empty() ? "" : replayRoot + "/" + labels[size_t(index)];
                return encodeFolderResult(checkFolder(files, checkFolders, folders[size_t(index)],
                                                      labels[size_t(index)], options, root));
            });
        for (size_t i = 0; i < jobs.size(); ++i) {
            FolderResult result;
            // A job that did not finish, or whose text does not decode, is replaced by
            // failedFolder with the job's own problem or a generic one, so the folder still gets
            // its row.
            if (!jobs[i].finished || !decodeFolderResult(jobs[i].text, result)) {
                result = failedFolder(labels[i], files,
                                      jobs[i].problem.empty() ? "the checker's results were lost" : jobs[i].problem);
            }
            showReplayPaths(result, replayRoot, options.replays);
            results.push_back(std::move(result));
        }
        if (options.verbose) {
            for (const FolderResult& result : results) {
                std::printf("%s:\n", result.label.c_str());
                for (size_t f = 0; f < files.size(); ++f) {
                    for (size_t c = 0; c < files[f].checks.size(); ++c) {
                        std::fputs(checkLines(files[f], files[f].checks[c], result.files[f][c]).c_str(), stdout);
                    }
                }
            }
            // Separates the per-folder lines from the class table.
            std::printf("\n");
        }
        std::fputs(classTable(files, results).c_str(), stdout);
        std::printf("\n");
    }
    // The summary is printed in both modes.
    std::fputs(summaryLine(files, results).c_str(), stdout);

    // Write failures accumulate. Any failure gives status 2, and this is checked before pass or
    // fail, so it wins over 1.
    bool written = true;
    if (!options.junit.empty()) written &= writeText(options.junit, junitXml(files, results));
    if (!options.gradescope.empty()) {
        // With one result, from the single mode or a class of one folder, FILE is the JSON file
        // itself. With several, FILE is a folder that gets LABEL/results.json for each result.
        if (results.size() == 1) {
            written &= writeText(options.gradescope, gradescopeJson(files, results[0]));
        } else {
            for (const FolderResult& result : results) {
                const std::string directory = options.gradescope + "/" + result.label;
                std::string problem;
                // A folder that cannot be made is skipped, and the other folders are still
                // written.
                if (!makeDirectories(directory, problem)) {
                    std::fprintf(stderr, "torix5-check: %s\n", problem.c_str());
                    written = false;
                    continue;
                }
                written &= writeText(directory + "/results.json", gradescopeJson(files, result));
            }
        }
    }
    if (!written) return 2;
    // Returns 1 at the first failing check of any folder.
    for (const FolderResult& result : results) {
        for (const auto& file : result.files) {
            for (const CheckResult& check : file) {
                if (!check.passed) return 1;
            }
        }
    }
    return 0;
}
