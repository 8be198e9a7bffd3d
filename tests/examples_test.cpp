// The demos in examples/, run as a user runs them: the example's folder is
// copied into a scratch directory, the built simulator reads its session.txt
// from inside that folder, and the run must leave exactly the committed
// expected.lpt and the console transcript below (the step counter's progress
// texts taken out and checked on their own). The committed load files must
// be what the microassembler makes of their sources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/program_under_test.h"
#include "tests/session.h"

namespace {

namespace fs = std::filesystem;

const fs::path examplesDir = fs::path(TORIX5_SOURCE_DIR) / "examples";

struct Example {
    const char* name;    // folder under examples/
    const char* image;   // the MM load file the session loads
    bool noLimit;        // the session answers -12345 at " MAX STEP=?"
    bool overflowStop;   // the run ends with the OV lamp
    long totalSteps;     // steps of the run, wraps of the step counter included
    const char* registers;   // the register line of the D command after the run
};

const Example examples[] = {
    {"hello", "hello.mm", false, false, 1158,
     "002  000B 00 000C F000 000010  8  0000 0025 0000 0000 0025 0025 ED01 0400 "},
    {"copy", "copy.mm", true, false, 13754,
     "002  001E 00 001F F000 000010  8  002F 0001 002A 0000 0000 002A E200 0400 "},
    {"primes", "primes.mm", true, false, 83863,
     "002  003D 00 003E F000 000010  0  0000 00C8 018E 0006 003D 000A ED01 0400 "},
    // The ADD that would give 46368 overflows: R3 keeps 28657 (6FF1), FSR shows N and V.
    {"fib", "fib.mm", true, true, 28673,
     "002  000C 00 000D 0B00 010110  5  0000 6FF1 452F 6FF1 B520 452F ED01 0400 "},
};

const std::string registerHeader =
    "CMAR MAR  C   PC   IR  ZNCOCT FSR  R0   R1   R2   R3   R4   R5   R6   R7  ";

// Takes the progress texts of a run ("  ", the count in 6 columns, "(", the
// wrap count, ")", CR) out of `console`; `lastCount` and `lastBlocks` get the
// figures of the last one, `texts` how many there were.
std::string withoutProgress(const std::string& console, long& lastCount, long& lastBlocks, long& texts) {
    std::string kept;
    lastCount = lastBlocks = texts = 0;
    size_t i = 0;
    while (i < console.size()) {
        size_t j = i;
        bool isProgress = console.compare(i, 2, "  ") == 0 && i + 8 < console.size();
        if (isProgress) {
            j = i + 2;
            for (size_t k = 0; k < 6 && isProgress; ++k, ++j)
                isProgress = console[j] == ' ' || (console[j] >= '0' && console[j] <= '9');
            isProgress = isProgress && console[j - 1] != ' ' && j < console.size() && console[j] == '(';
        }
        size_t close = isProgress ? console.find(")\r", j) : std::string::npos;
        if (isProgress && close != std::string::npos && close > j + 1 &&
            console.find_first_not_of("0123456789", j + 1) == close) {
            lastCount = std::stol(console.substr(i + 2, 6));
            lastBlocks = std::stol(console.substr(j + 1, close - j - 1));
            ++texts;
            i = close + 2;
            continue;
        }
        kept += console[i++];
    }
    return kept;
}

std::string loadDialog(const std::string& file, const std::string& memory) {
    return ">>LOAD\n  FILE NAME=?   LOAD FILE=" + file + "\n   OK ?(Y/N): LOADED TO " + memory + "\n";
}

// The whole console of a session, progress texts left out.
std::string expectedConsole(const Example& e, long stepsShown) {
    std::string steps = std::to_string(stepsShown);
    if (steps.size() < 3) steps.insert(0, 3 - steps.size(), ' ');
    return startupText + loadDialog("../isa/isa.cm", "CM") + loadDialog(e.image, "MM") + ">>RUN\n CMAR=? MAX STEP=?" +
           (e.noLimit ? "\x0B\t\t   MAX STEP is'nt used.\n" : "") + " Running\n                STEPS\r\x1B[>5h" +
           (e.overflowStop ? "\n OV LAMP ON !\n" : "") + "\x1B[>5l\n CPU HALT !\n " + steps + " STEPS USED\n" +
           ">>DUMP\n  D?REG\n" + registerHeader + "\n" + e.registers + "\n  D?.\n>>" + endText;
}

class Examples : public ScratchDirTest {
protected:
    // Copies examples/isa and examples/<name> into a fresh examples/ of the
    // scratch directory and makes the copy of <name> the working directory.
    void enterExample(const std::string& name) {
        fs::current_path(dir);
        fs::remove_all(dir / "examples");
        fs::create_directories(dir / "examples");
        for (const std::string& folder : {std::string("isa"), name})
            fs::copy(examplesDir / folder, dir / "examples" / folder, fs::copy_options::recursive);
        fs::remove(dir / "examples" / name / "KOBU.LPT");   // left there by a user's run
        fs::current_path(dir / "examples" / name);
    }
};

TEST_F(Examples, EachDemoPrintsItsExpectedFileAndEndsWithItsRegisters) {
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        enterExample(e.name);
        std::string session = readFile("session.txt");
        ASSERT_FALSE(session.empty());
        int status = -1;
        std::string console = runProgram(session, &status);
        EXPECT_EQ(status, 0);

        std::string expectedPrint = readFile("expected.lpt");
        ASSERT_FALSE(expectedPrint.empty());
        ASSERT_TRUE(fs::exists("KOBU.LPT"));
        EXPECT_EQ(readFile("KOBU.LPT"), expectedPrint);

        // One progress text per step; the last one shows the step count and
        // its wraps, the closing line the count alone.
        long count = 0, blocks = 0, texts = 0;
        std::string kept = withoutProgress(console, count, blocks, texts);
        EXPECT_EQ(texts, e.totalSteps);
        EXPECT_EQ(blocks * 0x8000 + count, e.totalSteps);
        EXPECT_EQ(kept, expectedConsole(e, e.totalSteps % 0x8000));
    }
}

// A folder added to examples/ without a row above would go untested.
TEST(ExamplesFolder, EveryDemoFolderIsCovered) {
    std::set<std::string> covered{"isa"};
    for (const Example& e : examples) covered.insert(e.name);
    std::set<std::string> present;
    for (const fs::directory_entry& entry : fs::directory_iterator(examplesDir))
        if (entry.is_directory()) present.insert(entry.path().filename().string());
    EXPECT_EQ(present, covered);
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        for (const char* file : {"session.txt", "expected.lpt"}) EXPECT_TRUE(fs::exists(examplesDir / e.name / file));
        // Names typed at the L prompt are cut to 14 characters.
        EXPECT_LE(std::string(e.image).size(), 14u);
        EXPECT_NE(readFile(examplesDir / e.name / "session.txt").find("\n" + std::string(e.image) + "\n"),
                  std::string::npos);
    }
}

#ifdef TORIX5_ASM_BINARY

std::string asmProgram() { return programUnderTest("TORIX5_ASM_PROGRAM", TORIX5_ASM_BINARY); }

// Source and committed load file, relative to examples/.
struct Assembly {
    const char* source;
    const char* loadFile;
};

const Assembly assemblies[] = {
    {"isa/isa.asm", "isa/isa.cm"},         {"hello/hello.asm", "hello/hello.mm"},
    {"copy/copy.asm", "copy/copy.mm"},     {"primes/primes.asm", "primes/primes.mm"},
    {"fib/fib.asm", "fib/fib.mm"},
};

class ExampleSources : public ScratchDirTest {};

TEST_F(ExampleSources, AssembleToTheCommittedLoadFiles) {
    for (const Assembly& a : assemblies) {
        SCOPED_TRACE(a.source);
        fs::path output = dir / "out.load";
        fs::remove(output);
        std::string command = asmProgram() + " '" + (examplesDir / a.source).string() +
                              "' -o '" + output.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string committed = readFile(examplesDir / a.loadFile);
        ASSERT_FALSE(committed.empty());
        EXPECT_EQ(readFile(output), committed);
    }
}

// Each demo's image, disassembled in the instructions isa.asm declares,
// assembles back to the same bytes, and its instructions are not data.
TEST_F(ExampleSources, DemoImagesDisassembleIntoInstructionsAndBack) {
    for (const Assembly& a : assemblies) {
        const fs::path loadFile = examplesDir / a.loadFile;
        if (loadFile.extension() != ".mm") continue;
        SCOPED_TRACE(a.loadFile);
        // The demo's source is written in the instruction set, too.
        EXPECT_NE(readFile(examplesDir / a.source).find("\n.isa ../isa/isa.asm\n"), std::string::npos);
        const fs::path source = dir / "back.asm";
        fs::remove(source);
        std::string command = asmProgram() + " -d '" + loadFile.string() + "' --isa '" +
                              (examplesDir / "isa/isa.asm").string() + "' -o '" + source.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string text = readFile(source);
        EXPECT_NE(text.find("\n        LDI R"), std::string::npos) << text;
        fs::path output = dir / "back.mm";
        fs::remove(output);
        command = asmProgram() + " '" + source.string() + "' -o '" + output.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(readFile(output), readFile(loadFile));
    }
}

#endif

}  // namespace
