// Runs seen from outside: a keyboard interrupt stopping a run of the real
// program, and the progress display when the console is a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "console/console_io.h"
#include "debug/break_points.h"
#include "debug/run.h"
#include "machine/machine_state.h"
#include "tests/run_helpers.h"
#include "tests/session.h"

namespace {

using Clock = std::chrono::steady_clock;

// A child process whose standard input is a pipe we write and whose
// standard output we read (a pipe, or the slave side of a pseudo-terminal).
struct Child {
    pid_t pid = -1;
    int input = -1;    // we write the console lines here
    int output = -1;   // we read the console output here
    std::string seen;  // the output so far, cut to its last part for long runs
    bool ended = false;

    // Reads what is there within `wait`; false at the end of the output.
    bool readSome(std::chrono::milliseconds wait) {
        pollfd p{output, POLLIN, 0};
        if (poll(&p, 1, int(wait.count())) <= 0) return true;
        char buffer[1 << 16];
        ssize_t n = read(output, buffer, sizeof buffer);
        if (n <= 0) {
            ended = true;   // EOF on a pipe, EIO on a pseudo-terminal
            return false;
        }
        seen.append(buffer, size_t(n));
        // A run without a limit writes fast; keep the last 4 MB.
        if (seen.size() > (8u << 20)) seen.erase(0, seen.size() - (4u << 20));
        return true;
    }

    // Reads until `text` has appeared after position `from`; false on timeout or end.
    bool readUntil(const std::string& text, size_t from = 0, int seconds = 20) {
        Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
        while (seen.find(text, std::min(from, seen.size())) == std::string::npos) {
            if (ended || Clock::now() > deadline) return false;
            readSome(std::chrono::milliseconds(100));
        }
        return true;
    }

    void write(const std::string& text) const {
        ASSERT_EQ(::write(input, text.data(), text.size()), ssize_t(text.size()));
    }

    // Waits for the end of the process; its wait status.
    int finish() {
        if (input >= 0) close(input);
        input = -1;
        Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        while (!ended && Clock::now() < deadline) readSome(std::chrono::milliseconds(100));
        int status = 0;
        if (!ended) kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        close(output);
        return status;
    }
};

// The real program, with pipes on both sides.
Child startProgram() {
    int in[2];
    int out[2];
    Child child;
    if (pipe(in) != 0 || pipe(out) != 0) {
        ADD_FAILURE() << "no pipes";
        return child;
    }
    child.pid = fork();
    if (child.pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        signal(SIGINT, SIG_DFL);
        execProgram();
    }
    close(in[0]);
    close(out[1]);
    child.input = in[1];
    child.output = out[0];
    return child;
}

// This test program, forked, with a pseudo-terminal as standard output; the
// child runs `body` against the machine and console and then ends.
Child startOnTerminal(void (*body)()) {
    int in[2];
    Child child;
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);   // the bytes as written: no LF to CR LF
    if (pipe(in) != 0 || openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
        ADD_FAILURE() << "no pipe or pseudo-terminal";
        return child;
    }
    child.pid = fork();
    if (child.pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        close(in[0]);
        close(in[1]);
        close(master);
        close(slave);
        signal(SIGINT, SIG_DFL);
        consoleAttachStdio();
        body();
        consoleFlush();
        _exit(0);
    }
    close(in[0]);
    close(slave);
    child.input = in[1];
    child.output = master;
    return child;
}

// The step counts of the progress texts in `text`, with their wrap counts.
struct Progress {
    long count;
    long blocks;
};
std::vector<Progress> progressTextsIn(const std::string& text) {
    static const std::regex form("  ([ 0-9]{6})\\(([0-9]+)\\)\r");
    std::vector<Progress> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), form); it != std::sregex_iterator(); ++it) {
        found.push_back({std::stol((*it)[1].str()), std::stol((*it)[2].str())});
    }
    return found;
}

const std::string displayOn = "\x1B[>5h";
const std::string displayOff = "\x1B[>5l";

// Checks the closing lines that follow an interrupted run without a limit:
// the last progress text, the display switched off, " CPU HALT !" and the
// step line with the same count.
void expectInterruptedRunClosing(const std::string& out) {
    size_t off = out.rfind(displayOff);
    ASSERT_NE(off, std::string::npos);
    ASSERT_GE(off, 12u);
    std::vector<Progress> last = progressTextsIn(out.substr(off > 40 ? off - 40 : 0, off > 40 ? 40 : off));
    ASSERT_FALSE(last.empty()) << "no progress text before the closing lines";
    std::string after = out.substr(off);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(after, match, std::regex("^\x1B\\[>5l\n CPU HALT !\n ( *[0-9]+) STEPS USED\n")))
        << after.substr(0, 80);
    EXPECT_EQ(std::stol(match[1].str()), last.back().count);
    EXPECT_GE(match[1].str().size(), 3u);
}

TEST(RunInterrupt, InterruptStopsARunWithoutLimitAndThePromptReturns) {
    // A fresh machine's CM is all zero: a jump to 0 that never halts.
    Child child = startProgram();
    ASSERT_GT(child.pid, 0);
    child.write("R\n0\n-12345\n");
    ASSERT_TRUE(child.readUntil(displayOn));
    size_t start = child.seen.find(displayOn);
    ASSERT_TRUE(child.readUntil("(0)\r", start));   // steps are being counted
    kill(child.pid, SIGINT);
    ASSERT_TRUE(child.readUntil(" STEPS USED\n>>")) << child.seen.substr(child.seen.size() - 100);
    expectInterruptedRunClosing(child.seen);
    // State kept: CNT continues (CMAR 0 again) and the program goes on.
    size_t mark = child.seen.size();
    child.write("R\nCNT\n5\n");
    ASSERT_TRUE(child.readUntil(" MAX STEPS EXAUSTED\n>>", mark));
    EXPECT_EQ(child.seen.substr(mark), "RUN\n CMAR=? MAX STEP=?" + runOpening + progressTexts(1, 5) +
                                           runClosing(exhaustedLine) + ">>");
    // Outside a run an interrupt has its usual effect again.
    kill(child.pid, SIGINT);
    int status = child.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
}

TEST(RunInterrupt, InterruptStopsATraceRunAndTheTracePromptReturns) {
    Child child = startProgram();
    ASSERT_GT(child.pid, 0);
    // A trace point that is never reached: the run lists nothing.
    child.write("T\nA\nS\n3FF\n\n\nG\n0\n-12345\n");
    ASSERT_TRUE(child.readUntil("   MAX STEP IS'NT  USED\n"));
    size_t mark = child.seen.size();
    child.readSome(std::chrono::milliseconds(200));
    EXPECT_EQ(child.seen.size(), mark);
    kill(child.pid, SIGINT);
    ASSERT_TRUE(child.readUntil(" STEPS USED\n  T?", mark));
    std::string after = child.seen.substr(mark);
    EXPECT_TRUE(std::regex_match(after, std::regex("^ CPU HALT !\n *[0-9]+ STEPS USED\n  T\\?$"))) << after;
    child.write(".\nE\n");
    int status = child.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string ending = "  T?.\n>>END\n   TORIX-5 TERMINATED \n";
    ASSERT_GE(child.seen.size(), ending.size());
    EXPECT_EQ(child.seen.substr(child.seen.size() - ending.size()), ending);
}

// ---- the progress display on a terminal ----------------------------------

// R on a machine whose CM 0 jumps to itself: the run ends only at the step
// limit typed at its prompt, or by an interrupt when no limit is used.
void runEndlessLoop() {
    resetMachine();
    storeCM(0, jumpWord(0));
    runCommand();
}

TEST(RunOnTerminal, LastProgressTextComesBeforeTheClosingLines) {
    Child child = startOnTerminal(runEndlessLoop);
    ASSERT_GT(child.pid, 0);
    child.write("0\n32767\n");
    int status = child.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string head = " CMAR=? MAX STEP=?" + runOpening;
    const std::string tail = progressText(32767) + runClosing(exhaustedLine);
    ASSERT_GE(child.seen.size(), head.size() + tail.size());
    EXPECT_EQ(child.seen.substr(0, head.size()), head);
    EXPECT_EQ(child.seen.substr(child.seen.size() - tail.size()), tail);
    // Between them only progress texts, counting up; most are left out.
    std::string middle = child.seen.substr(head.size(), child.seen.size() - head.size() - tail.size());
    std::vector<Progress> shown = progressTextsIn(middle);
    EXPECT_EQ(middle.size(), shown.size() * 12);
    EXPECT_LT(shown.size(), 1000u);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LT(shown[i - 1].count, shown[i].count);
}

void runToABreakPoint() {
    resetMachine();
    for (int a = 0; a < 8; ++a) storeCM(a, nopWord());
    breakPointDialog();
    runCommand();
}

TEST(RunOnTerminal, OutputOfAStepFollowsTheProgressTextShownBeforeIt) {
    Child child = startOnTerminal(runToABreakPoint);
    ASSERT_GT(child.pid, 0);
    child.write("S\n5\n\n\n0\n100\n");
    child.finish();
    const std::string tail =
        progressText(4) + " BREAK !! AT 005\n" + progressText(5) + runClosing(stepsUsedLine(5));
    ASSERT_GE(child.seen.size(), tail.size());
    EXPECT_EQ(child.seen.substr(child.seen.size() - tail.size()), tail) << child.seen;
}

TEST(RunOnTerminal, CounterIsShownWhileTheRunGoesOnAndAnInterruptEndsIt) {
    Child child = startOnTerminal(runEndlessLoop);
    ASSERT_GT(child.pid, 0);
    child.write("0\n-12345\n");
    ASSERT_TRUE(child.readUntil(displayOn));
    Clock::time_point until = Clock::now() + std::chrono::milliseconds(700);
    while (Clock::now() < until) child.readSome(std::chrono::milliseconds(50));
    size_t shownWhileRunning = progressTextsIn(child.seen).size();
    kill(child.pid, SIGINT);
    int status = child.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // Shown about every 50 ms: well over three times in 700 ms.
    EXPECT_GE(shownWhileRunning, 4u);
    expectInterruptedRunClosing(child.seen);
}

}  // namespace
