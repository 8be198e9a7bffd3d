// The microprogram sources of the working folder that the words in CM came
// from (web/cm_sources.h), after real console sessions that load them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "asm/assembler.h"
#include "asm/load_file.h"
#include "console/command_loop.h"
#include "console/console_io.h"
#include "console/initialize.h"
#include "debug/break_points.h"
#include "tests/scratch_dir.h"
#include "web/cm_sources.h"

namespace {

class CmSources : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        initRegisters();
        clearCM();
        clearBreakPoints();
    }
    // Types `input` at the console (a whole session).
    std::string session(const std::string& input) {
        std::string output;
        consoleAttachStrings(input, &output);
        commandLoop();
        consoleFlush();
        return output;
    }
    // Writes a source and its assembled load file, as torix5-asm would.
    void source(const std::string& name, const std::string& text, const std::string& loadFile = "") {
        writeFile(name, text);
        if (loadFile.empty()) return;
        AssemblyResult result = assembleSource(text, name);
        ASSERT_TRUE(result.errors.empty()) << result.errors.front();
        writeFile(loadFile, formatLoadFile(result.image));
    }
};

const char* const small =
    "; counts down\n"
    "start:  R=#3 S=R1\n"
    "loop:   L=R1 R=#1 SUB S=R1   ; R1 := R1 - 1\n"
    "        BRF ZER loop\n";
// The same three words and one more, as another file.
const char* const bigger =
    "start:  R=#3 S=R1\n"
    "loop:   L=R1 R=#1 SUB S=R1\n"
    "        BRF ZER loop\n"
    "\n"
    "end:    HALT\n";

std::vector<std::string> names(const SourcesInCM& sources) {
    std::vector<std::string> out;
    for (const auto& s : sources) out.push_back(s->name);
    return out;
}

TEST_F(CmSources, SourcesWhoseWordsAreAllInCmMostWordsFirst) {
    source("small.asm", small);
    source("bigger.asm", bigger, "bigger.cm");
    source("main.asm", ".mm\n.org 10\n1 2 3\n");
    source("broken.asm", "JUMP nowhere\n");
    writeFile("notes.txt", small);
    EXPECT_EQ(names(sourcesInCM()), std::vector<std::string>{});   // CM holds zeros only

    session("L\nbigger.cm\nY\nB\nS\n001\n003\n\n.\n");
    const auto loaded = sourcesInCM();
    EXPECT_EQ(names(loaded), (std::vector<std::string>{"bigger.asm", "small.asm"}));
    EXPECT_EQ(cmSourcesJson(),
              "{\"cmar\":\"000\",\"breakPoints\":[\"001\",\"003\"],\"stopped\":null,\"sources\":["
              "{\"name\":\"bigger.asm\",\"lines\":[[0,1,\"start\",\"R=#3 S=R1\"],[1,2,\"loop\",\"L=R1 R=#1 SUB S=R1\"],[2,3,\"\",\"BRF ZER loop\"],[3,5,\"end\",\"HALT\"]]},"
              "{\"name\":\"small.asm\",\"lines\":[[0,2,\"start\",\"R=#3 S=R1\"],[1,3,\"loop\",\"L=R1 R=#1 SUB S=R1\"],[2,4,\"\",\"BRF ZER loop\"]]}]}");

    // The view's CM list: the first source's label and items of each word,
    // which stay while they are held, whatever later looks find.
    EXPECT_EQ(names(sourcesInCM()), names(loaded));
    const WordSource* word = loadedWordSource(loaded, 1);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->labels, std::vector<std::string>{"loop"});
    EXPECT_EQ(word->items, "L=R1 R=#1 SUB S=R1");
    EXPECT_EQ(loadedWordSource(loaded, 4), nullptr);

    // A source edited so that a word differs drops out; one whose words stay
    // (a comment added) stays, with its new lines.
    source("bigger.asm", std::string(bigger).replace(std::string(bigger).find("#3"), 2, "#4"));
    source("small.asm", std::string("; a new first line\n") + small);
    EXPECT_EQ(cmSourcesJson(),
              "{\"cmar\":\"000\",\"breakPoints\":[\"001\",\"003\"],\"stopped\":null,\"sources\":["
              "{\"name\":\"small.asm\",\"lines\":[[0,3,\"start\",\"R=#3 S=R1\"],[1,4,\"loop\",\"L=R1 R=#1 SUB S=R1\"],[2,5,\"\",\"BRF ZER loop\"]]}]}");
    std::filesystem::remove("small.asm");
    EXPECT_EQ(names(sourcesInCM()), std::vector<std::string>{});

    // A run moves CMAR (here to the break point at 001); a break point reset
    // leaves the table. (A session starts with a machine of its own.)
    session("L\nbigger.cm\nY\nB\nS\n001\n003\n\nR\n003\n\n.\nR\n0\n2\n");
    source("bigger.asm", bigger);
    EXPECT_EQ(cmSourcesJson(),
              "{\"cmar\":\"001\",\"breakPoints\":[\"001\"],\"stopped\":null,\"sources\":["
              "{\"name\":\"bigger.asm\",\"lines\":[[0,1,\"start\",\"R=#3 S=R1\"],[1,2,\"loop\",\"L=R1 R=#1 SUB S=R1\"],[2,3,\"\",\"BRF ZER loop\"],[3,5,\"end\",\"HALT\"]]}]}");
}

// Each run's end is looked at once, at the first call after it: the error
// that stopped it and the address of the word that reported it, found from
// the state the run left.
TEST_F(CmSources, WhereTheLastRunStoppedWithAnError) {
    // 000 clears R1; 001 calls 002, which counts and jumps back to 001: the
    // ninth call finds the stack full (error 14) and leaves CMAR at 002.
    source("calls.asm",
           "start:  R=#0 S=R1\n"
           "loop:   CALL sub\n"
           "sub:    L=R1 R=#1 ADD S=R1 JUMP loop\n",
           "calls.cm");
    const std::string stoppedAtTheCall = "\"stopped\":{\"error\":14,\"address\":\"001\"}";
    const struct {
        const char* input;      // the session, after L of calls.cm
        const char* stopped;    // "stopped" in the JSON after it
    } cases[] = {
        {"R\n0\n100\n", stoppedAtTheCall.c_str()},
        {"R\n0\n5\n", "\"stopped\":null"},                       // ended by its limit
        {"R\n0\n100\nR\n0\n1\n", "\"stopped\":null"},     // a later clean run (one step:
                                                          // the stack is still full) clears it
        {"T\nG\n0\n100\n.\n", stoppedAtTheCall.c_str()},        // a trace run too
    };
    for (const auto& c : cases) {
        session(std::string("L\ncalls.cm\nY\n") + c.input);
        const std::string json = cmSourcesJson();
        EXPECT_NE(json.find(c.stopped), std::string::npos) << c.input << json;
        EXPECT_EQ(cmSourcesJson(), json) << "a second look finds the same";
    }
    // CM changed at that address: the word that stopped the run is gone.
    source("bigger.asm", bigger, "bigger.cm");
    session("L\ncalls.cm\nY\nR\n0\n100\n");
    EXPECT_NE(cmSourcesJson().find(stoppedAtTheCall), std::string::npos);
    session("L\nbigger.cm\nY\n");
    EXPECT_NE(cmSourcesJson().find("\"stopped\":null"), std::string::npos);
}

TEST_F(CmSources, KindOfAFolderSource) {
    source("micro.asm", small);
    source("prog.asm", "; a program\n.mm\n.org 10\n1 2 3\n");
    source("notmm.asm", ".mm x\n");   // refused, and not a main-memory source
    std::filesystem::create_directory("dir.asm");
    EXPECT_EQ(folderSourceKind("micro.asm"), 0);
    EXPECT_EQ(folderSourceKind("prog.asm"), 1);
    EXPECT_EQ(folderSourceKind("notmm.asm"), 0);
    EXPECT_EQ(folderSourceKind("missing.asm"), -1);
    EXPECT_EQ(folderSourceKind("dir.asm"), -1);
    // A folder named like a source is none.
    EXPECT_EQ(names(sourcesInCM()), std::vector<std::string>{});
}

}  // namespace
