// The real program between pipes: its files are on disk after every command
// while it waits for the next one, and when its standard output goes away it
// ends (instead of running on or being killed) with its files written out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/robustness_support.h"
#include "tests/session.h"

namespace {

using namespace robustness;
using Clock = std::chrono::steady_clock;

// The program with its standard input and output on pipes.
struct Program {
    pid_t pid = -1;
    int input = -1;    // console lines go in here
    int output = -1;   // the console output comes out here
    std::string seen;

    // `stdinFile`: read standard input from this file instead of a pipe.
    explicit Program(const char* stdinFile = nullptr) {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0) ADD_FAILURE() << "pipe";
        pid = fork();
        if (pid == 0) {
            if (stdinFile != nullptr) {
                int fd = open(stdinFile, O_RDONLY);
                dup2(fd, STDIN_FILENO);
            } else {
                dup2(in[0], STDIN_FILENO);
            }
            dup2(out[1], STDOUT_FILENO);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            execProgram();
        }
        close(in[0]);
        close(out[1]);
        input = in[1];
        output = out[0];
        if (stdinFile != nullptr) closeInput();
    }
    ~Program() {
        closeInput();
        closeOutput();
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    void send(const std::string& lines) { ASSERT_EQ(write(input, lines.data(), lines.size()), ssize_t(lines.size())); }
    void closeInput() {
        if (input >= 0) close(input);
        input = -1;
    }
    void closeOutput() {
        if (output >= 0) close(output);
        output = -1;
    }

    // Reads until the output holds `count` prompts ">>"; false on timeout or end.
    bool readPrompts(size_t count) {
        Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        while (countOf(seen, ">>") < count) {
            if (!readUntil(deadline)) return false;
        }
        return true;
    }
    bool readText(const std::string& text) {
        Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        while (seen.find(text) == std::string::npos) {
            if (!readUntil(deadline)) return false;
        }
        return true;
    }
    bool readUntil(Clock::time_point deadline) {
        if (Clock::now() > deadline) return false;
        pollfd p{output, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) return true;
        char buffer[1 << 16];
        ssize_t n = read(output, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, size_t(n));
        return true;
    }

    // Waits for the program to end; its wait status, or -1 after 20 seconds.
    int wait() {
        Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            usleep(10000);
        }
        return -1;
    }
};

// While the program waits at ">>", what the last command printed, listed or
// saved is already on disk.
TEST_F(ScratchDirTest, FilesAreOnDiskAfterEveryCommand) {
    writePrinterFiles();
    Program program;
    program.send(loadAndRunPrinter);
    ASSERT_TRUE(program.readPrompts(4)) << program.seen;
    EXPECT_EQ(readFile("KOBU.LPT"), printedText);

    program.send("F\nlist.txt\nY\nD\nB\n.\n");
    ASSERT_TRUE(program.readPrompts(6)) << program.seen;
    std::string busLines = readFile("list.txt");
    EXPECT_TRUE(busLines.starts_with("LBUS")) << busLines;
    EXPECT_EQ(countOf(busLines, "\r\n"), 2u) << busLines;

    program.send("T\nG\nCNT\n2\n.\n");
    ASSERT_TRUE(program.readPrompts(7)) << program.seen;
    EXPECT_GT(readFile("list.txt").size(), busLines.size());

    program.send("S\nM\nmm.sav\n10\n11\nY\n.\n");
    ASSERT_TRUE(program.readPrompts(8)) << program.seen;
    EXPECT_EQ(readFile("mm.sav"), "MM\r\n0010  0048\r\n0011  0049\r\n");

    program.closeInput();
    EXPECT_TRUE(program.readText("   TORIX-5 TERMINATED \n")) << program.seen;
    int status = program.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(program.seen.ends_with("   TORIX-5 TERMINATED \n"));
}

// A run without end writes its step counter for ever; when the reader of the
// output goes away, the program ends (exit status 1, no signal) and what it
// printed before is in KOBU.LPT.
TEST_F(ScratchDirTest, ClosedOutputPipeEndsARunningProgramWithItsFilesWritten) {
    writePrinterFiles(true);
    writeFile("session.txt", loadPrinter + "F\nlist.txt\nY\nD\nR\n.\nR\n0\n-12345\nE\n");
    Program program("session.txt");
    // Step 1000 is long past the printing (about 200 steps).
    ASSERT_TRUE(program.readText("  1000(0)\r")) << program.seen.substr(0, 1000);
    program.closeOutput();
    int status = program.wait();
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile("KOBU.LPT"), printedText);
    EXPECT_EQ(countOf(readFile("list.txt"), "\r\n"), 2u);
}

// With the output gone from the start, the program ends at its first prompt
// even though its input never ends.
TEST_F(ScratchDirTest, ClosedOutputPipeAtTheStartEndsTheProgram) {
    Program program;
    program.closeOutput();
    int status = program.wait();
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

}  // namespace
