// The guides in docs/ show console sessions; this test holds them to the
// built program.
//
// Each session is a pair in docs/transcripts: NAME.in, the lines an operator
// types, and NAME.out, every byte `torix5 < NAME.in` writes. Before a session
// runs, its scratch directory receives the files of docs/transcripts/files,
// and every source there (X.asm) is assembled with the built torix5-asm into
// X.cm (X.mm for a main-memory source) and the listing X.lst.
//
// A guide shows a session as a fenced block after the marker line
//     <!-- transcript: NAME -->
// in the form an operator sees on a terminal: the program's output with
// each typed line behind the prompt that asked for it, ended by "⏎". Control
// bytes are written as ⟨CR⟩, ⟨VT⟩, ⟨TAB⟩, ⟨ESC⟩, ⟨BS⟩ or ⟨XX⟩ (two hex digits),
// a carriage return without a line feed is followed by a line break, and
// ⟨end of input⟩ marks a read that found the input exhausted. A file that a
// session leaves behind is shown after
//     <!-- transcript-file: NAME FILE [crlf] -->
// where "crlf" says that every line of FILE ends with CR LF (shown as a plain
// line break); without it, lines end with LF alone.
//
// To see where the program read each line, the session is also run with its
// input fed one line at a time through a pipe: the next line is written only
// when the program waits in a read of its standard input, which it does only
// after writing (and flushing) the prompt.
//
// TORIX5_UPDATE_TRANSCRIPTS=1 rewrites NAME.out and the guides' blocks from
// the program and then fails, so that an update is never taken for a pass.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/program_under_test.h"
#include "console/console_io.h"
#include "console/errors.h"
#include "tests/session.h"

namespace fs = std::filesystem;

namespace {

const fs::path docsDir = fs::path(TORIX5_SOURCE_DIR) / "docs";
const fs::path transcriptDir = docsDir / "transcripts";

bool updating() {
    const char* value = std::getenv("TORIX5_UPDATE_TRANSCRIPTS");
    return value != nullptr && std::string(value) == "1";
}

// ---- rendering ----

std::string controlName(unsigned char c) {
    switch (c) {
        case 0x0D: return "⟨CR⟩";
        case 0x0B: return "⟨VT⟩";
        case 0x09: return "⟨TAB⟩";
        case 0x1B: return "⟨ESC⟩";
        case 0x08: return "⟨BS⟩";
        default: {
            static const char digits[] = "0123456789ABCDEF";
            return std::string("⟨") + digits[c >> 4] + digits[c & 15] + "⟩";
        }
    }
}

bool shownAsIs(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// Console output: LF is a line break, a CR not followed by LF gets one.
std::string renderConsole(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            out += '\n';
        } else if (shownAsIs(c)) {
            out += char(c);
        } else {
            out += controlName(c);
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] != '\n') out += '\n';
        }
    }
    return out;
}

// A typed line: its bytes (control bytes named) and "⏎" for the Enter key.
std::string renderTyped(std::string_view line) {
    std::string out;
    for (unsigned char c : line) out += shownAsIs(c) ? std::string(1, char(c)) : controlName(c);
    return out + "⏎\n";
}

// A file: lines end with CR LF (crlf) or LF; any other control byte, a CR or
// LF out of place included, is named. The result ends with a line break.
std::string renderFile(std::string_view bytes, bool crlf) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (crlf && c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out += '\n';
            ++i;
        } else if (!crlf && c == '\n') {
            out += '\n';
        } else {
            out += shownAsIs(c) ? std::string(1, char(c)) : controlName(c);
        }
    }
    if (!out.empty() && out.back() != '\n') out += "⟨no line end⟩\n";
    return out;
}

// ---- running a session ----

std::vector<std::string> inputLines(std::string_view input) {
    std::vector<std::string> lines;
    size_t position = 0;
    while (position < input.size()) {
        size_t end = input.find('\n', position);
        end = end == std::string_view::npos ? input.size() : end + 1;
        lines.emplace_back(input.substr(position, end - position));
        position = end;
    }
    return lines;
}

std::string withoutLineEnd(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// True while the process waits in a read of its standard input (or in a
// poll or select, which a line editor may use to wait for it).
bool waitingForInput(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    std::string argument;
    if (!(in >> first >> argument) || first == "running") return false;
    long number = std::strtol(first.c_str(), nullptr, 10);
    if (number == SYS_read) return std::strtoul(argument.c_str(), nullptr, 16) == 0;
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
#ifdef SYS_select
    if (number == SYS_select) return true;
#endif
    return number == SYS_ppoll || number == SYS_pselect6;
}

// True when the program has read every byte written to its standard input.
// Just after a line is written the program may still be seen in the read
// that the line ends, and must not be taken as waiting for the next one.
bool inputConsumed(int fd) {
    int unread = 0;
    return ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
}

struct Child {
    pid_t pid = -1;
    int in = -1;    // its standard input, written by the test
    int out = -1;   // its standard output and error, read by the test
};

Child startProgram(const fs::path& workDir) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        dup2(fromChild[1], 2);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        if (chdir(workDir.c_str()) != 0) _exit(127);
        execProgram();
    }
    close(toChild[0]);
    close(fromChild[1]);
    fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
    return Child{pid, toChild[1], fromChild[0]};
}

// Reads what is there now; false at the end of the output.
bool drain(int fd, std::string& into) {
    char buffer[65536];
    while (true) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, size_t(n));
            continue;
        }
        if (n == 0) return false;
        // Nothing more for now, or interrupted: the output is still open.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

struct SteppedRun {
    std::string output;   // every byte written, as one piece
    std::string view;     // the terminal view: output with the typed lines in place
    bool finished = false;
};

// Feeds `input` line by line, each when the program waits for it.
SteppedRun runStepped(const fs::path& workDir, std::string_view input) {
    SteppedRun run;
    Child child = startProgram(workDir);
    if (child.pid <= 0) return run;
    std::vector<std::string> lines = inputLines(input);
    size_t next = 0;
    bool inputOpen = true;
    bool outputOpen = true;
    std::string pending;   // output since the last typed line
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (outputOpen && std::chrono::steady_clock::now() < deadline) {
        outputOpen = drain(child.out, pending);
        if (!outputOpen) break;
        if (inputOpen && inputConsumed(child.in) && waitingForInput(child.pid)) {
            drain(child.out, pending);   // everything before the read
            run.output += pending;
            run.view += renderConsole(pending);
            pending.clear();
            if (next < lines.size()) {
                run.view += renderTyped(withoutLineEnd(lines[next]));
                const std::string& line = lines[next++];
                if (write(child.in, line.data(), line.size()) != ssize_t(line.size())) break;
            } else {
                run.view += "⟨end of input⟩\n";
                close(child.in);
                inputOpen = false;
            }
            continue;
        }
        pollfd wait{child.out, POLLIN, 0};
        poll(&wait, 1, 1);
    }
    if (inputOpen) close(child.in);
    run.output += pending;
    run.view += renderConsole(pending);
    close(child.out);
    int status = 0;
    if (outputOpen) kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
    run.finished = !outputOpen && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The plain run: `torix5 < NAME.in` in `workDir`.
std::string runPlain(const fs::path& workDir, const fs::path& inputFile, int& exitStatus) {
    std::string command = "cd '" + workDir.string() + "' && " + programCommand() + " < '" +
                          inputFile.string() + "' > plain.out 2>&1";
    int status = std::system(command.c_str());
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string output = readFile(workDir / "plain.out");
    fs::remove(workDir / "plain.out");
    return output;
}

// A fresh working directory with the fixture files and their assembled forms.
void prepareWorkDir(const fs::path& workDir) {
    fs::create_directories(workDir);
    for (const auto& entry : fs::directory_iterator(transcriptDir / "files")) {
        fs::copy_file(entry.path(), workDir / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
    for (const auto& entry : fs::directory_iterator(workDir)) {
        if (entry.path().extension() != ".asm") continue;
        std::string source = readFile(entry.path());
        bool isMM = source.starts_with(".mm") || source.starts_with(".MM");
        fs::path stem = entry.path().stem();
        std::string command = "cd '" + workDir.string() + "' && " + programUnderTest("TORIX5_ASM_PROGRAM", TORIX5_ASM_BINARY) + " '" +
                              entry.path().filename().string() + "' -o '" + stem.string() +
                              (isMM ? ".mm" : ".cm") + "' -l '" + stem.string() + ".lst'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

// ---- the guides ----

struct Block {
    fs::path guide;
    int markerLine;          // line number of the marker, from 1
    std::string kind;        // "transcript" or "transcript-file"
    std::string name;        // the session
    std::string file;        // transcript-file: the file shown
    bool crlf = false;
    size_t contentBegin = 0; // byte range of the block's content in the guide
    size_t contentEnd = 0;
    std::string content;
};

std::vector<Block> guideBlocks(const fs::path& guide) {
    std::vector<Block> blocks;
    std::string text = readFile(guide);
    static const std::regex marker(R"(<!-- (transcript|transcript-file): ([A-Za-z0-9_-]+)(?: ([^ ]+))?( crlf)? -->)");
    size_t position = 0;
    int line = 1;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string::npos) end = text.size();
        std::string current = text.substr(position, end - position);
        std::smatch match;
        if (std::regex_match(current, match, marker)) {
            Block block;
            block.guide = guide;
            block.markerLine = line;
            block.kind = match[1];
            block.name = match[2];
            block.file = match[3];
            block.crlf = match[4].matched;
            // The fence opens on the next line and closes on a line of its own.
            size_t fence = end + 1;
            size_t fenceEnd = text.find('\n', fence);
            bool opened = fenceEnd != std::string::npos && text.compare(fence, 3, "```") == 0;
            size_t close = opened ? text.find("\n```", fenceEnd) : std::string::npos;
            if (close == std::string::npos) {
                ADD_FAILURE() << guide << ":" << line << ": the marker is not followed by a fenced block";
            } else {
                block.contentBegin = fenceEnd + 1;
                block.contentEnd = close + 1;
                block.content = text.substr(block.contentBegin, block.contentEnd - block.contentBegin);
                blocks.push_back(block);
            }
        }
        position = end + 1;
        ++line;
    }
    return blocks;
}

std::vector<fs::path> guides() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(docsDir)) {
        if (entry.path().extension() == ".md") found.push_back(entry.path());
    }
    found.push_back(fs::path(TORIX5_SOURCE_DIR) / "README.md");
    std::sort(found.begin(), found.end());
    return found;
}

struct SessionResult {
    std::string view;
    fs::path workDir;
};

class DocsTranscripts : public ScratchDirTest {};

TEST_F(DocsTranscripts, EverySessionAndEveryGuideBlockMatchesTheProgram) {
    ASSERT_TRUE(fs::is_directory(transcriptDir)) << transcriptDir;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(transcriptDir)) {
        if (entry.path().extension() == ".in") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());

    std::map<std::string, SessionResult> sessions;
    for (const std::string& name : names) {
        SCOPED_TRACE("session " + name);
        fs::path inputFile = transcriptDir / (name + ".in");
        fs::path outputFile = transcriptDir / (name + ".out");
        std::string input = readFile(inputFile);

        fs::path plainDir = dir / (name + "-plain");
        prepareWorkDir(plainDir);
        int status = -1;
        std::string plain = runPlain(plainDir, inputFile, status);
        EXPECT_EQ(status, 0);
        if (updating()) writeFile(outputFile, plain);
        ASSERT_TRUE(fs::exists(outputFile)) << outputFile << " is missing";
        EXPECT_EQ(plain, readFile(outputFile)) << "torix5 < " << inputFile << " differs from " << outputFile;

        fs::path steppedDir = dir / (name + "-stepped");
        prepareWorkDir(steppedDir);
        SteppedRun stepped = runStepped(steppedDir, input);
        EXPECT_TRUE(stepped.finished) << "the line-by-line run did not end normally";
        EXPECT_EQ(stepped.output, plain) << "fed line by line, the program wrote other bytes";
        sessions[name] = SessionResult{stepped.view, plainDir};
    }

    std::set<std::string> shown;
    std::map<fs::path, std::vector<std::pair<Block, std::string>>> rewrites;
    for (const fs::path& guide : guides()) {
        for (const Block& block : guideBlocks(guide)) {
            SCOPED_TRACE(guide.filename().string() + ":" + std::to_string(block.markerLine));
            auto session = sessions.find(block.name);
            if (session == sessions.end()) {
                ADD_FAILURE() << "no session " << block.name << ".in in " << transcriptDir;
                continue;
            }
            std::string expected;
            if (block.kind == "transcript") {
                expected = session->second.view;
                shown.insert(block.name);
            } else {
                fs::path file = session->second.workDir / block.file;
                if (!fs::exists(file)) {
                    ADD_FAILURE() << "session " << block.name << " leaves no file " << block.file;
                    continue;
                }
                expected = renderFile(readFile(file), block.crlf);
            }
            EXPECT_EQ(block.content, expected) << "the guide's block differs from the program";
            rewrites[guide].emplace_back(block, expected);
        }
    }
    for (const std::string& name : names) {
        EXPECT_TRUE(shown.count(name) == 1) << "session " << name << " is shown in no guide";
    }

    if (updating()) {
        for (auto& [guide, blocks] : rewrites) {
            std::string text = readFile(guide);
            for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
                text.replace(it->first.contentBegin, it->first.contentEnd - it->first.contentBegin, it->second);
            }
            writeFile(guide, text);
        }
        FAIL() << "TORIX5_UPDATE_TRANSCRIPTS=1: the sessions' outputs and the guides' blocks were rewritten; "
                  "review them and run the test again without it";
    }
}

// The operator's guide lists every error report as a table row
// "| N | `ERROR  N MESSAGE` | ...", the line exactly as the console shows it.
TEST(DocsErrorTable, EveryErrorLineAsTheProgramWritesIt) {
    std::string guide = readFile(docsDir / "operator.md");
    for (int number = 1; number <= 17; ++number) {
        std::string output;
        consoleAttachStrings("", &output);
        reportError(ErrorNumber(number));
        consoleFlush();
        ASSERT_TRUE(output.starts_with("\nERROR") && output.ends_with("\n\n")) << output;
        std::string line = output.substr(1, output.size() - 3);
        std::string row = "| " + std::to_string(number) + " | `" + line + "` |";
        EXPECT_NE(guide.find(row), std::string::npos) << "docs/operator.md lacks the row: " << row;
    }
}

// The renderer itself: each control byte the console writes has its name,
// and a lone CR breaks the line.
TEST(DocsTranscriptRendering, ControlBytesAndLineBreaks) {
    EXPECT_EQ(renderConsole("a\rb\r\nc\x0b\x09\x1b[>5h\x08\xA5\n"),
              "a⟨CR⟩\nb⟨CR⟩\nc⟨VT⟩⟨TAB⟩⟨ESC⟩[>5h⟨BS⟩⟨A5⟩\n");
    EXPECT_EQ(renderTyped("0\r"), "0⟨CR⟩⏎\n");
    EXPECT_EQ(renderFile("CM\r\n000  1\r\n", true), "CM\n000  1\n");
    EXPECT_EQ(renderFile("CM\n000  1\r\n", true), "CM⟨0A⟩000  1\n");
    EXPECT_EQ(renderFile("AB\r\nC", false), "AB⟨CR⟩\nC⟨no line end⟩\n");
}

}  // namespace
