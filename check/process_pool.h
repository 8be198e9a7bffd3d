// Jobs spread over processes. The machine is one global record, so checks
// run side by side only in processes of their own: each job runs in a
// child process in a working directory of its own and hands back a text.
// The native program forks (process_pool_fork.cpp); a face without
// processes (the node runner) links process_pool_serial.cpp, which runs the
// jobs one after the other in the program itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct JobResult {
    bool finished = false;   // false: the job's process ended before handing back its text
    std::string text;
    std::string problem;     // why it did not finish
};

// Runs job(0) to job(count - 1), at most `processes` at once, each with the
// current directory set to `workRoot`/job-N (created for it). Returns the
// jobs' texts by index.
std::vector<JobResult> runJobs(int count, int processes, const std::string& workRoot,
                               const std::function<std::string(int)>& job);

// How many processors this machine has (1 where it cannot tell).
int processorCount();
