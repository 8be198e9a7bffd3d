// The console's side of reading lines on a terminal: the stdio binding hands
// each prompt (the output after the last line end) to the terminal's line
// reader, which writes it itself. The bytes that reach the terminal are then
// exactly those of the same session read from a file, and the reader learns
// which prompts ask for a file name. The line editor itself is tested on a
// real terminal by terminal_test.sh.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/command_loop.h"
#include "console/console_io.h"
#include "tests/session.h"

namespace {

// The reader of the forked session: the lines to give, and a record of the
// prompts it was handed ("*" after one that asks for a file name).
std::vector<std::string> readerLines;
size_t readerNext = 0;
std::string readerPrompts;

bool scriptedReader(std::string_view prompt, std::string& line) {
    readerPrompts += std::string(prompt) + (consoleAsksFileName ? "*" : "") + "|";
    // As the line editor does: the prompt goes to the terminal with the line.
    if (::write(STDOUT_FILENO, prompt.data(), prompt.size()) != ssize_t(prompt.size())) _exit(3);
    if (readerNext == readerLines.size()) return false;
    line = readerLines[readerNext++];
    return true;
}

struct TerminalSession {
    std::string output;    // what the program wrote to its standard output
    std::string prompts;   // what the reader was handed
};

// Runs the command loop in a child process on the stdio binding, standard
// output a file, every line read through scriptedReader.
TerminalSession runThroughReader(const std::vector<std::string>& lines) {
    char outName[] = "/tmp/torix5-termXXXXXX";
    char promptName[] = "/tmp/torix5-promptsXXXXXX";
    int outFd = mkstemp(outName);
    int promptFd = mkstemp(promptName);
    EXPECT_GE(outFd, 0);
    EXPECT_GE(promptFd, 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, STDOUT_FILENO);
        consoleAttachStdio();
        readerLines = lines;
        readerNext = 0;
        readerPrompts.clear();
        consoleTerminalReadLine = scriptedReader;
        commandLoop();
        consoleFlush();
        if (::write(promptFd, readerPrompts.data(), readerPrompts.size()) != ssize_t(readerPrompts.size())) _exit(2);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    close(outFd);
    close(promptFd);
    TerminalSession session{readFile(outName), readFile(promptName)};
    unlink(outName);
    unlink(promptName);
    return session;
}

std::string joinLines(const std::vector<std::string>& lines, bool finalLineEnd) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    if (!finalLineEnd && !text.empty()) text.pop_back();
    return text;
}

class TerminalReader : public ScratchDirTest {};

TEST_F(TerminalReader, PromptsGoToTheReaderAndTheBytesStayThoseOfAPipedSession) {
    writeFile("prog.cm", "CM\r\n000  AA1F0F1E01\r\n");
    // A line with CR at its end is taken as without it, as from a file.
    const std::vector<std::string> lines = {"M\r", "L", "prog.cm", "Y", "R", "", "D", "R", ".",
                                            "F", "", "S", "C", "", "", "E"};
    const std::string piped = runSession(joinLines(lines, true));
    TerminalSession session = runThroughReader(lines);
    EXPECT_EQ(session.output, piped);
    EXPECT_EQ(session.prompts,
              ">>|>>|  FILE NAME=?*|   OK ?(Y/N):|>>| CMAR=?|>>|  D?|  D?|>>|   FILE NAME=?*|>>|   CM OR MM?|   FILE NAME=?*|   CM OR MM?|>>|");
}

TEST_F(TerminalReader, EndOfTheReadersInputEndsTheSessionAsAtTheEndOfAFile) {
    // Ended at ">>" and in the middle of a dialog.
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"M"}, std::vector<std::string>{"L"}, std::vector<std::string>{}}) {
        TerminalSession session = runThroughReader(lines);
        EXPECT_EQ(session.output, runSession(joinLines(lines, true)));
        EXPECT_EQ(session.output.substr(session.output.size() - endText.size()), endText);
    }
}

int foreignReads = 0;
bool countingReader(std::string_view, std::string&) {
    ++foreignReads;
    return false;
}

TEST(TerminalReaderHook, TheStringBindingNeverUsesIt) {
    const std::string before = runSession("M\nL\nx\nN\nE\n");
    consoleTerminalReadLine = countingReader;
    const std::string with = runSession("M\nL\nx\nN\nE\n");
    consoleTerminalReadLine = nullptr;
    EXPECT_EQ(foreignReads, 0);
    EXPECT_EQ(with, before);
    EXPECT_FALSE(consoleAsksFileName);
}

}  // namespace
