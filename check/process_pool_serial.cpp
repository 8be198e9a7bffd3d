// The jobs one after the other in this process, for a face that has no
// processes to fork (the node runner and the page's module). Each job still
// runs in a working folder of its own.
#include <sys/stat.h>
#include <unistd.h>

#include "check/process_pool.h"

std::vector<JobResult> runJobs(int count, int, const std::string& workRoot,
                               const std::function<std::string(int)>& job) {
    std::vector<JobResult> results(size_t(count > 0 ? count : 0));
    char here[4096];
    const bool knowHere = ::getcwd(here, sizeof here) != nullptr;
    for (int index = 0; index < count; ++index) {
        const std::string directory = workRoot + "/job-" + std::to_string(index);
        JobResult& result = results[size_t(index)];
        if (::mkdir(directory.c_str(), 0700) != 0 || ::chdir(directory.c_str()) != 0) {
            result.problem = "cannot make the working folder " + directory;
            continue;
        }
        result.text = job(index);
        result.finished = true;
    }
    if (knowHere && ::chdir(here) != 0) return results;
    return results;
}

int processorCount() { return 1; }
