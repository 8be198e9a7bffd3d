// The data-path view's picture of the machine: its values against what the
// D command lists at the same point of a real session, and what it says the
// last microinstruction did, for chosen words run by the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/disassembler.h"
#include "console/command_loop.h"
#include "console/console_io.h"
#include "console/hex.h"
#include "console/initialize.h"
#include "console/register_table.h"
#include "debug/run.h"
#include "machine/engine.h"
#include "machine/io_devices.h"
#include "machine/machine_state.h"
#include "machine/micro_codes.h"
#include "tests/session.h"
#include "web/machine_view.h"

namespace {

// `"key":"value"` stands in the JSON text.
bool jsonHas(const std::string& json, const std::string& key, const std::string& value) {
    return json.find("\"" + key + "\":\"" + value + "\"") != std::string::npos;
}

// The pictures taken at every wait of a session, with the output before each.
struct Picture {
    std::string output;   // the whole console output up to this wait
    std::string json;
    StepPaths last;
};
std::vector<Picture>* pictures = nullptr;
std::string* sessionOutput = nullptr;

void takePicture() { pictures->push_back({*sessionOutput, machineViewJson(), describeLastStep()}); }

std::vector<Picture> picturesOfSession(const std::string& input) {
    std::vector<Picture> taken;
    std::string output;
    pictures = &taken;
    sessionOutput = &output;
    consoleBeforeRead = takePicture;
    consoleAttachStrings(input, &output);
    commandLoop();
    consoleFlush();
    consoleBeforeRead = nullptr;
    return taken;
}

// Copies an example file into the working directory (the console cuts file
// names to 14 characters) and gives its name.
std::string exampleFile(const std::string& relative) {
    const std::filesystem::path from = std::filesystem::path(TORIX5_SOURCE_DIR) / "examples" / relative;
    std::filesystem::copy_file(from, from.filename(), std::filesystem::copy_options::overwrite_existing);
    return from.filename().string();
}

// The line of `text` after the last occurrence of `header` + "\n".
std::string lineAfter(const std::string& text, const std::string& header) {
    const size_t at = text.rfind(header + "\n");
    if (at == std::string::npos) return "";
    const size_t start = at + header.size() + 1;
    return text.substr(start, text.find('\n', start) - start);
}

const std::string registerHeader = "CMAR MAR  C   PC   IR  ZNCOCT FSR  R0   R1   R2   R3   R4   R5   R6   R7  ";
const std::string busHeader = "LBUS RBUS ABUS SBUS IOBUS";

class MachineViewSessionTest : public ScratchDirTest {};

// At every "  D?" that follows a register and a bus listing, each value of the
// picture is the text D listed for it, read off D's columns.
TEST_F(MachineViewSessionTest, ValuesEqualTheDumpListingAtTheSamePoint) {
    std::string input = "L\n" + exampleFile("isa/isa.cm") + "\nY\nL\n" + exampleFile("hello/hello.mm") + "\nY\n";
    // Single steps through the reset, the fetch and the first instructions,
    // then longer runs into the printing loop and to the halt.
    const int stepCounts[] = {1, 1, 1, 1, 1, 1, 1, 1, 5, 17, 60, 250, 5000};
    bool first = true;
    for (int steps : stepCounts) {
        input += std::string("R\n") + (first ? "0" : "CNT") + "\n" + std::to_string(steps) + "\nD\nR\nB\n.\n";
        first = false;
    }
    input += "E\n";
    const std::vector<Picture> taken = picturesOfSession(input);

    int compared = 0;
    for (const Picture& p : taken) {
        const std::string& out = p.output;
        // The wait right after a bus listing: header, values, prompt.
        const std::string regs = lineAfter(out, registerHeader);
        const std::string buses = lineAfter(out, busHeader);
        const std::string tail = busHeader + "\n" + buses + "\n  D?";
        if (out.size() < tail.size() || out.compare(out.size() - tail.size(), tail.size(), tail) != 0) continue;
        ASSERT_EQ(regs.size(), 74u);
        ASSERT_EQ(buses.size(), 24u);
        SCOPED_TRACE(regs + " / " + buses);
        EXPECT_TRUE(jsonHas(p.json, "CMAR", regs.substr(0, 3)));
        EXPECT_TRUE(jsonHas(p.json, "MAR", regs.substr(5, 4)));
        EXPECT_TRUE(jsonHas(p.json, "C", regs.substr(10, 2)));
        EXPECT_TRUE(jsonHas(p.json, "PC", regs.substr(13, 4)));
        EXPECT_TRUE(jsonHas(p.json, "IR", regs.substr(18, 4)));
        const char* const flagNames[] = {"ZER", "NEG", "CRY", "OVR", "CZ", "T"};
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(jsonHas(p.json, flagNames[i], regs.substr(23 + i, 1))) << flagNames[i];
        // D shows the last digit of FSR only.
        const size_t fsrAt = p.json.find("\"FSR\":\"");
        ASSERT_NE(fsrAt, std::string::npos);
        EXPECT_EQ(p.json.substr(fsrAt + 10, 1), regs.substr(31, 1));
        for (int n = 0; n < 8; ++n) {
            EXPECT_TRUE(jsonHas(p.json, "R" + std::to_string(n), regs.substr(34 + 5 * size_t(n), 4))) << "R" << n;
        }
        const char* const busNames[] = {"LBUS", "RBUS", "ABUS", "SBUS", "IOBUS"};
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(jsonHas(p.json, busNames[i], buses.substr(5 * size_t(i), 4))) << busNames[i];
        // The picture's own copy of the listing lines is D's, byte for byte.
        EXPECT_TRUE(jsonHas(p.json, "registers", regs));
        EXPECT_TRUE(jsonHas(p.json, "buses", buses));
        ++compared;
    }
    EXPECT_EQ(compared, int(std::size(stepCounts)));
    // The session went where it should: the demo printed its line and halted.
    EXPECT_NE(taken.back().output.find(" CPU HALT !"), std::string::npos);
    EXPECT_EQ(readFile("KOBU.LPT").substr(0, 23), "HELLO FROM THE TORIX-5!");
}

// The last step's word is shown as the disassembler writes it, and the CM
// window carries the break and trace points that B and T set.
TEST_F(MachineViewSessionTest, ShowsTheLastWordAsSourceAndMarksPoints) {
    const std::string input = "L\n" + exampleFile("isa/isa.cm") + "\nY\nB\nS\n003\n.\n.\nT\nA\nS\n005\n.\n.\n.\nR\n0\n2\nE\n";
    const std::vector<Picture> taken = picturesOfSession(input);
    ASSERT_FALSE(taken.empty());
    const Picture& end = taken.back();
    EXPECT_TRUE(end.last.ran);
    EXPECT_EQ(end.last.address, 1);
    EXPECT_EQ(end.last.source, disassembleMicroWord(machine.CM[1], 1, {}));
    EXPECT_EQ(end.last.source, "S=PC");
    EXPECT_TRUE(jsonHas(end.json, "source", "S=PC"));
    EXPECT_NE(end.json.find("\"address\":\"003\",\"word\":\"" + formatCMWord(machine.CM[3]) +
                            "\",\"source\":\"" + disassembleMicroWord(machine.CM[3], 3, {}) +
                            "\",\"cmar\":false,\"last\":false,\"break\":true,\"trace\":false}"),
              std::string::npos);
    EXPECT_NE(end.json.find("\"address\":\"005\""), std::string::npos);
    EXPECT_NE(end.json.find("\"breakPoints\":{\"active\":true,\"addresses\":[\"003\"]}"), std::string::npos);
    EXPECT_NE(end.json.find("\"tracePoints\":{\"active\":true,\"addresses\":[\"005\"]}"), std::string::npos);
    // Before any step the picture says that nothing has run.
    EXPECT_FALSE(taken.front().last.ran);
}

// A picture says that a microinstruction ran only once one has: not before
// the first step, not after a run whose limit allows none, and not after
// Initialize cleared the registers; after an R or a trace run that stepped,
// it does.
TEST_F(MachineViewSessionTest, TellsWhetherAMicroinstructionRan) {
    const std::string input = "L\n" + exampleFile("isa/isa.cm") + "\nY\n" +
                              "R\n0\n0\n"          // a limit of 0: no step
                              "R\n0\n1\n"          // one step
                              "I\nR\n.\n"          // the registers cleared
                              "R\nCNT\n-5\n"       // a negative limit: no step
                              "T\nG\n0\n1\n.\n"  // a trace run of one step
                              "E\n";
    std::vector<bool> ranAtPrompt;
    for (const Picture& p : picturesOfSession(input)) {
        if (p.output.ends_with(">>")) ranAtPrompt.push_back(p.last.ran);
    }
    EXPECT_EQ(ranAtPrompt, (std::vector<bool>{false, false, false, true, false, false, true}));
}

// ---- the machine's facts for the drawing ------------------------------------

// The picture's `machine` object: the text from its "{" to its matching "}".
std::string machineObject(const std::string& json) {
    const size_t at = json.find("\"machine\":{");
    if (at == std::string::npos) return "";
    const size_t start = at + 10;
    int depth = 0;
    for (size_t i = start; i < json.size(); ++i) {
        if (json[i] == '{') ++depth;
        if (json[i] == '}' && --depth == 0) return json.substr(start, i + 1 - start);
    }
    return "";
}

// The text after `"key":` up to the next ',' or '}'.
std::string scalarAfter(const std::string& object, const std::string& key) {
    const size_t at = object.find("\"" + key + "\":");
    if (at == std::string::npos) return "";
    const size_t start = at + key.size() + 3;
    return object.substr(start, object.find_first_of(",}", start) - start);
}

bool namedIn(const CodeName* names, unsigned count, std::string_view name) {
    for (unsigned code = 0; code < count; ++code) {
        if (names[code].name != nullptr && names[code].name == name) return true;
    }
    return false;
}

// The fields and the stack depth are the machine's; the rows beside the
// buses are the registers of D's register line that an LSRC operand names,
// in the order of the LSRC codes, each connected to RBUS and SBUS as the
// RSRC and SDST operands name it. (The picture works the rows out from the
// engine's bus places; this reads the assembler's names.)
TEST_F(MachineViewSessionTest, MachineObjectHoldsTheMachinesTables) {
    const std::string object = machineObject(machineViewJson());
    ASSERT_FALSE(object.empty());

    std::string fields = "\"fields\":[";
    for (int i = 0; i < fieldCount; ++i) fields += std::string(i ? "," : "") + "\"" + fieldLayouts[i].name + "\"";
    EXPECT_NE(object.find(fields + "]"), std::string::npos) << object;
    EXPECT_EQ(scalarAfter(object, "cmarStackDepth"), std::to_string(cmarStackLimit));

    std::string rows = "\"registers\":[";
    int rowCount = 0;
    for (const CodeName& code : lsrcNames) {
        bool onRegisterLine = false;
        for (const RegisterEntry& e : registerTable) {
            onRegisterLine |= e.line == ListingLine::Registers && code.name != nullptr && e.name == code.name;
        }
        if (!onRegisterLine) continue;
        const std::string_view name = code.name;
        const auto flag = [](bool b) { return b ? "true" : "false"; };
        rows += std::string(rowCount++ ? "," : "") + "{\"name\":\"" + std::string(name) + "\",\"lbus\":true,\"rbus\":" +
                flag(namedIn(rsrcNames, std::size(rsrcNames), name)) + ",\"sbus\":" +
                flag(namedIn(sdstNames, std::size(sdstNames), name)) + "}";
    }
    EXPECT_GT(rowCount, 8);   // R0-R7 and more
    EXPECT_NE(object.find(rows + "]"), std::string::npos) << object << "\n" << rows;
}

// The R dialog answers the picture gives are the console's: its continue
// answer keeps CMAR, its no-limit count runs with no limit, and its largest
// limit is the largest count " MAX STEP=?" takes as a limit (one more wraps
// to a negative count, which runs no step).
TEST_F(MachineViewSessionTest, MachineObjectsRunAnswersAreTheConsoles) {
    const std::string object = machineObject(machineViewJson());
    const std::string continueAnswer = scalarAfter(object, "continue");
    ASSERT_GE(continueAnswer.size(), 2u);
    const std::string keep = continueAnswer.substr(1, continueAnswer.size() - 2);   // unquoted
    const std::string noLimit = scalarAfter(object, "noLimit");
    ASSERT_FALSE(noLimit.empty());
    const std::string largest = scalarAfter(object, "largestLimit");
    ASSERT_FALSE(largest.empty());
    EXPECT_EQ(std::to_string(decimalModulo16(largest)), largest);
    EXPECT_LT(decimalModulo16(std::to_string(std::stol(largest) + 1)), 0);

    runStepBudget = 200;   // a run with no limit ends all the same
    const std::vector<Picture> taken =
        picturesOfSession("R\n005\n0\nR\n" + keep + "\n0\nR\n" + keep + "\n" + noLimit + "\nE\n");
    runStepBudget = UINT64_MAX;
    std::vector<std::string> cmarAtLimit;
    for (const Picture& p : taken) {
        if (!p.output.ends_with(" MAX STEP=?")) continue;
        const size_t at = p.json.find("\"CMAR\":\"");
        cmarAtLimit.push_back(at == std::string::npos ? "" : p.json.substr(at + 8, 3));
    }
    EXPECT_EQ(cmarAtLimit, (std::vector<std::string>{"005", "005", "005"})) << "the continue answer keeps CMAR";
    ASSERT_FALSE(taken.empty());
    const std::string& out = taken.back().output;
    const size_t noLimitAt = out.rfind(" MAX STEP=?");
    ASSERT_NE(noLimitAt, std::string::npos);
    EXPECT_NE(out.find("MAX STEP is'nt used.", noLimitAt), std::string::npos) << out.substr(noLimitAt);
    EXPECT_EQ(out.find("MAX STEP is'nt used."), out.rfind("MAX STEP is'nt used.")) << "only the no-limit run";
}

// ---- main memory and IR in the loaded microprogram's instructions ----------

// The picture's entry for the MM word at `address` in the window around PC,
// from its address on ("" when it is not in the window).
std::string aroundPC(const std::string& json, const std::string& address) {
    const size_t window = json.find("\"aroundPC\":");
    if (window == std::string::npos) return "";
    const size_t at = json.find("{\"address\":\"" + address + "\"", window);
    if (at == std::string::npos) return "";
    return json.substr(at, json.find('}', at) + 1 - at);
}

// The entry holds `word`, PC is there or not, `instruction` begins there and
// the word is the second of one or not.
testing::AssertionResult mmEntryIs(const std::string& entry, const std::string& word, bool pc,
                                   const std::string& instruction, bool second) {
    const std::string end = std::string("\"pc\":") + (pc ? "true" : "false") + ",\"instruction\":\"" + instruction +
                            "\",\"second\":" + (second ? "true" : "false") + "}";
    if (entry.find("\"word\":\"" + word + "\",") != std::string::npos && entry.ends_with(end)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the entry " << entry << " is not one of " << word << " ending " << end;
}

std::string currentInstruction(const std::string& word, const std::string& name, const std::string& text,
                               const std::string& address) {
    return "\"current\":{\"word\":\"" + word + "\",\"name\":\"" + name + "\",\"text\":\"" + text +
           "\",\"address\":\"" + address + "\"}";
}

// With isa.asm in the folder and its words in CM, MM around PC and the
// instruction in IR read as instructions, as the program's steps go on.
TEST_F(MachineViewSessionTest, MainMemoryAndIRInTheLoadedMicroprogramsInstructions) {
    exampleFile("isa/isa.asm");
    // The reset and the first fetch (5 steps); the rest of LDI (6); the
    // next fetch (3); on to the halt.
    const std::string input = "L\n" + exampleFile("isa/isa.cm") + "\nY\nL\n" + exampleFile("hello/hello.mm") +
                              "\nY\nR\n0\n5\nR\nCNT\n6\nR\nCNT\n3\nR\nCNT\n5000\nE\n";
    const std::vector<Picture> taken = picturesOfSession(input);
    // The pictures at the ">>" that follows each run.
    std::vector<std::string> afterRuns;
    for (const Picture& p : taken) {
        if (p.output.ends_with(" MAX STEPS EXAUSTED\n>>") || p.output.ends_with(" STEPS USED\n>>")) {
            afterRuns.push_back(p.json);
        }
    }
    ASSERT_EQ(afterRuns.size(), 4u);

    // Fetched: IR holds LDI, PC its second word.
    const std::string& fetched = afterRuns[0];
    EXPECT_NE(fetched.find("\"program\":{\"source\":\"isa.asm\"," +
                           currentInstruction("7100", "LDI", "LDI R1,#000C", "0000") + "}"),
              std::string::npos)
        << fetched;
    EXPECT_TRUE(mmEntryIs(aroundPC(fetched, "0000"), "7100", false, "LDI R1,#000C", false));
    EXPECT_TRUE(mmEntryIs(aroundPC(fetched, "0001"), "000C", true, "", true));
    EXPECT_TRUE(mmEntryIs(aroundPC(fetched, "0002"), "5400", false, "LD R0,0000(R1)", false));
    EXPECT_TRUE(mmEntryIs(aroundPC(fetched, "0004"), "D200", false, "JZ 000B", false));

    // LDI done, its second word read: PC is at the next instruction, and IR
    // still names LDI where it stood.
    const std::string& done = afterRuns[1];
    EXPECT_NE(done.find(currentInstruction("7100", "LDI", "LDI R1,#000C", "0000")), std::string::npos) << done;
    EXPECT_TRUE(mmEntryIs(aroundPC(done, "0002"), "5400", true, "LD R0,0000(R1)", false));

    const std::string& next = afterRuns[2];
    EXPECT_NE(next.find(currentInstruction("5400", "LD", "LD R0,0000(R1)", "0002")), std::string::npos) << next;
    EXPECT_TRUE(mmEntryIs(aroundPC(next, "0003"), "0000", true, "", true));

    // At the halt: the data behind the program are read on from address 0,
    // so the text's words stay words.
    const std::string& halted = afterRuns[3];
    EXPECT_NE(halted.find(currentInstruction("F000", "HALT", "HALT", "000B")), std::string::npos) << halted;
    EXPECT_TRUE(mmEntryIs(aroundPC(halted, "0009"), "D000", false, "JMP 0002", false));
    EXPECT_TRUE(mmEntryIs(aroundPC(halted, "000C"), "0048", true, "", false));
}

// Which of the folder's sources is the loaded microprogram's: one whose words
// are all in CM, the one with the most words, then the first by name. Only
// when that one declares an instruction set does the view show instructions.
TEST_F(MachineViewSessionTest, InstructionsOnlyFromTheLoadedMicroprogramsSource) {
    const std::string isaSource = readFile(std::filesystem::path(TORIX5_SOURCE_DIR) / "examples/isa/isa.asm");
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    // The same words without the declarations.
    std::string undeclared;
    {
        std::istringstream lines(isaSource);
        for (std::string line; std::getline(lines, line);) {
            const size_t first = line.find_first_not_of(" \t");
            if (first != std::string::npos && line[first] == '.' && !line.starts_with("        .org")) continue;
            undeclared += line + "\n";
        }
    }
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string source;   // "" for none
    };
    const Case cases[] = {
        {"no source", {}, ""},
        // The reset loads SP with 0300 instead of 0400: one word differs.
        {"a changed source", {{"isa.asm", replaced(isaSource, "R=##0400", "R=##0300")}}, ""},
        {"the source and one with fewer words, first by name",
         {{"isa.asm", isaSource}, {"a.asm", "        L=0 R=##0400 PASS S=R7\n"}}, "isa.asm"},
        {"the same words without declarations, first by name", {{"isa.asm", isaSource}, {"a.asm", undeclared}}, ""},
        {"the same words without declarations, later by name", {{"isa.asm", isaSource}, {"z.asm", undeclared}},
         "isa.asm"},
        {"a source that does not assemble", {{"isa.asm", isaSource + "        L=NOWHERE\n"}}, ""},
    };
    const std::string input = "L\n" + exampleFile("isa/isa.cm") + "\nY\nL\n" + exampleFile("hello/hello.mm") +
                              "\nY\nR\n0\n5\nE\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            if (entry.path().extension() == ".asm") std::filesystem::remove(entry.path());
        }
        for (const auto& [name, text] : c.files) writeFile(name, text);
        const std::vector<Picture> taken = picturesOfSession(input);
        ASSERT_FALSE(taken.empty());
        const std::string& end = taken.back().json;
        if (c.source.empty()) {
            EXPECT_NE(end.find("\"program\":{\"source\":\"\"," + currentInstruction("7100", "", "", "") + "}"),
                      std::string::npos)
                << end;
            EXPECT_TRUE(mmEntryIs(aroundPC(end, "0000"), "7100", false, "", false));
            EXPECT_TRUE(mmEntryIs(aroundPC(end, "0001"), "000C", true, "", false));
        } else {
            EXPECT_NE(end.find("\"program\":{\"source\":\"" + c.source + "\"," +
                               currentInstruction("7100", "LDI", "LDI R1,#000C", "0000") + "}"),
                      std::string::npos)
                << end;
            EXPECT_TRUE(mmEntryIs(aroundPC(end, "0000"), "7100", false, "LDI R1,#000C", false));
            EXPECT_TRUE(mmEntryIs(aroundPC(end, "0001"), "000C", true, "", true));
        }
    }
}

// ---- what the last microinstruction did ------------------------------------

struct PathCase {
    const char* name;
    const char* source;   // torix5-asm, assembled to CM from 000
    int steps;            // run from CMAR `start`
    int start;
    uint16_t IR;
    uint8_t ZER;
    // Expected, after the steps.
    const char* lbus;
    const char* rbus;
    const char* alu;
    const char* shift;
    const char* sbus;
    const char* memory;
    bool readTaken;
    const char* special;
    const char* io;
    const char* sequence;
    const char* condition;
    int conditionHeld;
    const char* choice;
    int target;
    int address;
    const char* addressFrom;
    std::vector<std::string> undefined;
};

class MachineViewPathTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        consoleAttachStrings("", &consoleText);
        initRegisters();
        clearCM();
        clearMM();
    }
    void TearDown() override {
        closeDeviceFiles();
        consoleAttachStdio();
        ScratchDirTest::TearDown();
    }
    std::string consoleText;
};

TEST_F(MachineViewPathTest, PathsOfChosenWordsFollowTheirFields) {
    const std::vector<PathCase> cases = {
        {"register-to-register ADD", "L=R1 R=R2 ADD S=R3", 1, 0, 0, 0,
         "R1", "R2", "ADD", "NOSHIFT", "R3", "", false, "", "", "NEXT", "", -1, "next", 0x001, 0x000, "next", {}},
        {"fetch: PC to MAR with a read request", "L=PC R=#1 ADD S=PC READ\nL=MM LDIR", 1, 0, 0, 0,
         "PC", "ADRS", "ADD", "NOSHIFT", "PC", "READ", false, "", "", "NEXT", "", -1, "next", 0x001, 0x000, "next", {}},
        {"memory read taken into IR", "L=PC R=#1 ADD S=PC READ\nL=MM LDIR", 2, 0, 0, 0,
         "MM", "0", "PASS", "NOSHIFT", "", "", true, "LDIR", "", "NEXT", "", -1, "next", 0x002, 0x001, "next", {}},
        {"branch taken", ".org 010\nBRT ZER 018", 1, 0x010, 0, 1,
         "0", "0", "PASS", "NOSHIFT", "", "", false, "", "", "BRT", "ZER", 1, "target", 0x018, 0x010, "search", {}},
        {"branch not taken", ".org 010\nBRT ZER 018", 1, 0x010, 0, 0,
         "0", "0", "PASS", "NOSHIFT", "", "", false, "", "", "BRT", "ZER", 0, "next", 0x011, 0x010, "next", {}},
        {"BRF taken (condition false)", ".org 210\nL=R0 R=R1 SUB BRF NEG 230", 1, 0x210, 0, 0,
         "R0", "R1", "SUB", "NOSHIFT", "", "", false, "", "", "BRF", "NEG", 0, "target", 0x230, 0x210, "search", {}},
        {"I/O output instruction", ".org 020\nIOEXEC\nL=R4 LDIO", 1, 0x020, 0xED01, 0,
         "0", "0", "PASS", "NOSHIFT", "", "", false, "IOEXEC", "OUTPUT", "NEXT", "", -1, "next", 0x021, 0x020, "next", {}},
        {"I/O character onto IOBUS", ".org 020\nIOEXEC\nL=R4 LDIO", 2, 0x020, 0xED01, 0,
         "R4", "0", "PASS", "NOSHIFT", "", "", false, "LDIO", "LDIO", "NEXT", "", -1, "next", 0x022, 0x021, "next", {}},
        {"I/O input instruction", "IOEXEC", 1, 0, 0xEC00, 0,
         "0", "0", "PASS", "NOSHIFT", "", "", false, "IOEXEC", "INPUT", "NEXT", "", -1, "next", 0x001, 0x000, "next", {}},
        {"registers by IR fields, field stepped after", "L=R(IR67) R=R(IR45+1) SUB S=R(IR45) INC45", 1, 0, 0x0E00, 0,
         "R2", "R0", "SUB", "NOSHIFT", "R3", "", false, "INC45", "", "NEXT", "", -1, "next", 0x001, 0x000, "next", {}},
        {"ALU function from IR, shift", "L=R1 R=R2 ALUIR SHL S=R1", 1, 0, 0x4000, 0,
         "R1", "R2", "XOR", "SHL", "R1", "", false, "", "", "NEXT", "", -1, "next", 0x001, 0x000, "next", {}},
        {"IR loaded: its register fields are not known before", "L=R1 R=R(IR45) ADD S=R(IR45) LDIR", 1, 0, 0, 0,
         "R1", "R(IR45)", "ADD", "NOSHIFT", "R0", "", false, "LDIR", "", "NEXT", "", -1, "next", 0x001, 0x000, "next", {}},
        {"constant on RBUS turns SPEC off", "L=R0 R=##ED01 OR S=R6", 1, 0, 0, 0,
         "R0", "CONST", "OR", "NOSHIFT", "R6", "", false, "", "", "NEXT", "", -1, "next", 0x001, 0x000, "next", {}},
        {"call", ".org 030\nCALL 100\n.org 100\nRETURN", 1, 0x030, 0, 0,
         "0", "0", "PASS", "NOSHIFT", "", "", false, "", "", "CALL", "", -1, "target", 0x100, 0x030, "stack", {}},
        {"return", ".org 030\nCALL 100\n.org 100\nRETURN", 2, 0x030, 0, 0,
         "0", "0", "PASS", "NOSHIFT", "", "", false, "", "", "RETURN", "", -1, "return", 0x031, 0x100, "search", {}},
        {"dispatch on the operation code", ".org 040\nDISP03 0A0", 1, 0x040, 0x3000, 0,
         "0", "0", "PASS", "NOSHIFT", "", "", false, "", "", "DISP03", "", -1, "dispatch", 0x0A3, 0x040, "search", {}},
        {"restart on a true condition", ".org 050\nBRF0 ALWAYS 060", 1, 0x050, 0, 0,
         "0", "0", "PASS", "NOSHIFT", "", "", false, "", "", "BRF0", "ALWAYS", 1, "restart", 0x000, 0x050, "search", {}},
        {"undefined codes", ".org 060\nL=R1 RSRC=12 SHFT=6 SDST=13 MEMC=2 SEQ=9", 1, 0x060, 0, 0,
         "R1", "", "PASS", "", "", "", false, "", "", "SEQ=9", "", -1, "stay", 0x060, 0x060, "same",
         {"SEQ", "RSRC", "SHFT", "SDST", "MEMC"}},
        {"halt", "L=R7 R=R7 AND HALT", 1, 0, 0, 0,
         "R7", "R7", "AND", "NOSHIFT", "", "", false, "HALT", "", "NEXT", "", -1, "next", 0x001, 0x000, "next", {}},
    };
    writeFile("KOBU.CRD", "AB\r\n");
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        AssemblyResult assembled = assembleSource(c.source, "case.asm");
        ASSERT_TRUE(assembled.errors.empty()) << assembled.errors.front();
        initRegisters();
        clearCM();
        for (const auto& [address, word] : assembled.image.words) storeCM(int(address), word);
        machine.CMAR = c.start;
        machine.IR = c.IR;
        machine.ZER = c.ZER;
        for (int i = 0; i < c.steps; ++i) executeMicroinstruction();

        const StepPaths p = describeLastStep();
        EXPECT_TRUE(p.ran);
        EXPECT_EQ(p.word, machine.MIR);
        EXPECT_EQ(p.lbus, c.lbus);
        EXPECT_EQ(p.rbus, c.rbus);
        EXPECT_EQ(p.alu, c.alu);
        EXPECT_EQ(p.shift, c.shift);
        EXPECT_EQ(p.sbus, c.sbus);
        EXPECT_EQ(p.memory, c.memory);
        EXPECT_EQ(p.readTaken, c.readTaken);
        EXPECT_EQ(p.special, c.special);
        EXPECT_EQ(p.io, c.io);
        EXPECT_EQ(p.sequence, c.sequence);
        EXPECT_EQ(p.condition, c.condition);
        EXPECT_EQ(p.conditionHeld, c.conditionHeld);
        EXPECT_EQ(p.choice, c.choice);
        EXPECT_EQ(p.target, c.target);
        EXPECT_EQ(machine.CMAR, c.target);
        EXPECT_EQ(p.address, c.address);
        EXPECT_EQ(p.addressFrom, c.addressFrom);
        EXPECT_EQ(p.undefined, c.undefined);
        // The source line is the disassembler's, and assembles back to the word.
        EXPECT_EQ(p.source, disassembleMicroWord(p.word, unsigned(c.address), {}));
        AssemblyResult again = assembleSource(".org " + formatHex3(unsigned(c.address)) + "\n" + p.source, "again.asm");
        ASSERT_TRUE(again.errors.empty()) << p.source;
        EXPECT_EQ(again.image.words.at(unsigned(c.address)), p.word) << p.source;
    }
}

// A word that stands at several addresses and could have come from more than
// one of them leaves its address unknown rather than guessed.
TEST_F(MachineViewPathTest, AnAmbiguousAddressIsNotGuessed) {
    AssemblyResult assembled = assembleSource(".org 000\nJUMP 010\n.org 005\nJUMP 010", "twice.asm");
    ASSERT_TRUE(assembled.errors.empty());
    for (const auto& [address, word] : assembled.image.words) storeCM(int(address), word);
    machine.CMAR = 5;
    executeMicroinstruction();
    const StepPaths p = describeLastStep();
    EXPECT_EQ(p.address, -1);
    EXPECT_EQ(p.addressFrom, "");
    EXPECT_EQ(p.choice, "target");
    EXPECT_EQ(p.target, 0x010);
    EXPECT_EQ(p.source, "JUMP 010");
}

}  // namespace
