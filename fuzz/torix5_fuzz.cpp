// libFuzzer target: one input is a whole console session together with the
// files it works on, run in-process through the command loop.
//
// Input layout: parts separated by the marker "~~8<~~" (missing parts: no file):
//
//     session ~~8<~~ file F ~~8<~~ file G ~~8<~~ KOBU.CRD
//
// So a session can load F and G (a CM and an MM image, say), run a program
// that reads the card deck, and save, list and print into files of its own.
//
// Every run starts in the same private working directory, emptied before the
// run but for the subdirectory D (a directory given as a file name). Slashes
// in the session become underscores, so no file name reaches outside it.
// Runs are bounded: each run of the machine stops after stepsPerRun steps,
// and while a session runs, files grow to at most fileSizeLimit bytes: a
// larger write fails (the program's I/O error path) instead of filling the
// disk. The limit holds for every regular file the process writes while the
// session runs, so keep the fuzzer's own log on a pipe or a terminal.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/command_loop.h"
#include "console/console_io.h"
#include "debug/run.h"

namespace {

constexpr std::string_view marker = "~~8<~~";
constexpr const char* fileNames[] = {"F", "G", "KOBU.CRD"};
constexpr const char* keptDirectory = "D";
constexpr uint64_t stepsPerRun = 2000;
constexpr rlim_t fileSizeLimit = 1 << 20;

std::string workDir;
rlimit fileSizeBefore;

void removeWorkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
}

// Removes every entry of the working directory but D.
void emptyWorkDir() {
    DIR* dir = opendir(".");
    if (dir == nullptr) std::abort();
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name != keptDirectory) names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) unlink(name.c_str());
}

void writeWholeFile(const char* name, std::string_view bytes) {
    FILE* file = std::fopen(name, "wb");
    if (file == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    if (std::fclose(file) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/torix5-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    workDir = pattern;
    if (chdir(workDir.c_str()) != 0) std::abort();
    if (mkdir(keptDirectory, 0700) != 0) std::abort();
    std::atexit(removeWorkDir);

    if (getrlimit(RLIMIT_FSIZE, &fileSizeBefore) != 0) std::abort();

    runStepBudget = stepsPerRun;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (;;) {
        size_t at = input.find(marker);
        if (at == std::string_view::npos || parts.size() == std::size(fileNames)) break;
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + marker.size());
    }
    parts.push_back(input);

    emptyWorkDir();
    for (size_t i = 1; i < parts.size(); ++i) writeWholeFile(fileNames[i - 1], parts[i]);

    std::string session(parts[0]);
    for (char& c : session) {
        if (c == '/') c = '_';
    }
    // A write beyond the limit must fail with EFBIG, so that the program's
    // own error path runs, instead of raising SIGXFSZ. libFuzzer installs a
    // handler of its own for that signal after this target's initialisation
    // (unless it is told -handle_xfsz=0), and that handler ends the whole
    // fuzzing run as a crash; ignoring the signal again before every input
    // keeps it ignored whatever options the fuzzer was started with.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit duringSession = fileSizeBefore;
    if (duringSession.rlim_max == RLIM_INFINITY || duringSession.rlim_max > fileSizeLimit) {
        duringSession.rlim_cur = fileSizeLimit;
    }
    setrlimit(RLIMIT_FSIZE, &duringSession);
    std::string output;
    consoleAttachStrings(session, &output);
    commandLoop();
    consoleFlush();
    setrlimit(RLIMIT_FSIZE, &fileSizeBefore);
    return 0;
}
