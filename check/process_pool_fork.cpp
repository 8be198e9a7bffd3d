/*
 * Runs each job in a forked child and keeps at most `processes` children alive at once, mapping
 * each child's pid to its job index. A child makes its job-N directory, runs the job there, writes
 * the text to result.partial, renames it to result and exits 0. The parent waits for any child,
 * and marks a job finished only when the exit status is 0 and the result file can be read. Any
 * other ending becomes a problem text that names the signal or the missing results.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

#include "check/check_run.h"
#include "check/process_pool.h"
#include "console/console_io.h"

namespace {

std::string jobDirectory(const std::string& workRoot, int index) {
    return workRoot + "/job-" + std::to_string(index);
}

// The child's side: runs the job in its directory and writes its text to
// the file `result` there; the parent reads it once the child has ended.
[[noreturn]] void runChild(const std::string& directory, int index, const std::function<std::string(int)>& job) {
    // Every failure in the child exits with 3; the parent only tells 0 from other codes, so all of
    // these report as ended without results.
    if (::mkdir(directory.c_str(), 0700) != 0 || ::chdir(directory.c_str()) != 0) ::_exit(3);
    const std::string text = job(index);
    // Console output still buffered is written out here, because _exit skips the usual flushing at
    // exit.
    consoleFlush();
    FILE* out = std::fopen("result.partial", "wb");
    if (out == nullptr) ::_exit(3);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // Because the file is written under a temporary name and then renamed, a file named result
    // exists only once every byte has been written and the file closed.
    if (std::fclose(out) != 0 || !written || std::rename("result.partial", "result") != 0) ::_exit(3);
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

std::vector<JobResult> runJobs(int count, int processes, const std::string& workRoot,
                               const std::function<std::string(int)>& job) {
    std::vector<JobResult> results(size_t(count > 0 ? count : 0));
    if (processes < 1) processes = 1;
    // Flushing before the forks keeps each child from inheriting a copy of buffered output and
    // writing it out again.
    std::fflush(nullptr);
    std::map<pid_t, int> running;
    int next = 0;
    while (next < count || !running.empty()) {
        // Forking comes before waiting, until the limit or the last job is reached. A failed fork
        // still advances `next`, so that job keeps finished false and gets a problem text.
        if (next < count && int(running.size()) < processes) {
            const std::string directory = jobDirectory(workRoot, next);
            const pid_t child = ::fork();
            if (child == 0) runChild(directory, next, job);
            if (child < 0) {
                results[size_t(next)].problem = std::string("cannot start a process: ") + std::strerror(errno);
            } else {
                running[child] = next;
            }
            ++next;
            continue;
        }
        int status = 0;
        // waitpid(-1) takes whichever child ends first; an interrupted wait is retried, and any
        // other error ends the loop.
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto it = running.find(ended);
        if (it == running.end()) continue;
        const int index = it->second;
        running.erase(it);
        JobResult& result = results[size_t(index)];
        std::string problem;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
            readWholeFile(jobDirectory(workRoot, index) + "/result", result.text, problem)) {
            result.finished = true;
        } else if (WIFSIGNALED(status)) {
            result.problem = "the checker's process ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                             strsignal(WTERMSIG(status)) + ")";
        } else {
            result.problem = "the checker's process ended without its results";
        }
    }
    return results;
}

int processorCount() {
    // sysconf gives -1 when it cannot tell, hence the fallback to 1.
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}
