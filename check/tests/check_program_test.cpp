// The built torix5-check: its lines and exit statuses, the replays of its
// failures piped into the built torix5, a class of broken variants of the
// examples' microprogram with its table, JUnit and Gradescope files, and the
// mutation report.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program_under_test.h"
#include "tests/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
    int status;
    std::string out;
    std::string err;
};

// Runs a shell command in the current directory.
Ran shell(const std::string& command) {
    const std::string full = "(" + command + ") >ran.out 2>ran.err </dev/null";
    const int status = std::system(full.c_str());
    Ran ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile("ran.out"), readFile("ran.err")};
    fs::remove("ran.out");
    fs::remove("ran.err");
    return ran;
}

const std::string checker = programUnderTest("TORIX5_CHECK_PROGRAM", TORIX5_CHECK_BINARY);
const std::string console = programUnderTest("TORIX5_PROGRAM", TORIX5_BINARY);
const fs::path sourceDir = TORIX5_SOURCE_DIR;

// R0 := R1 + 5, printed; MM[R3] := R0; halt. Eight steps.
const char* const program =
    "        L=R1 R=#5 ADD S=R0\n"
    "        L=0 R=##ED01 PASS S=R6\n"
    "        L=R6 LDIR\n"
    "        IOEXEC\n"
    "        L=R0 LDIO\n"
    "        L=R3 WRITE\n"
    "        L=R0\n"
    "        HALT\n";

// The values of D's register line, by the names of its header line.
std::map<std::string, std::string> registerLine(const std::string& consoleText) {
    std::map<std::string, std::string> values;
    const size_t header = consoleText.rfind("CMAR MAR  C   PC   IR  ZNCOCT FSR");
    if (header == std::string::npos) return values;
    const size_t valuesAt = consoleText.find('\n', header) + 1;
    std::istringstream names(consoleText.substr(header, valuesAt - header));
    std::istringstream line(consoleText.substr(valuesAt, consoleText.find('\n', valuesAt) - valuesAt));
    for (std::string name, value; names >> name && line >> value;) values[name] = value;
    return values;
}

std::map<std::string, std::string> busLine(const std::string& consoleText) {
    std::map<std::string, std::string> values;
    const size_t header = consoleText.rfind("LBUS RBUS ABUS SBUS IOBUS");
    if (header == std::string::npos) return values;
    const size_t valuesAt = consoleText.find('\n', header) + 1;
    std::istringstream names(consoleText.substr(header, valuesAt - header));
    std::istringstream line(consoleText.substr(valuesAt, consoleText.find('\n', valuesAt) - valuesAt));
    for (std::string name, value; names >> name && line >> value;) values[name] = value;
    return values;
}

using CheckProgram = ScratchDirTest;

TEST_F(CheckProgram, PassAndFailLinesAndExitStatus) {
    writeFile("t.asm", program);
    writeFile("pass.check", "load t.asm\ncheck adds\n  set R1=0041\n  run\n  expect R0=0046\n  points 2\n");
    writeFile("mixed.check",
              "# two checks\nload t.asm\n\ncheck adds\n  set R1=0041\n  run\n  expect R0=0046\n"
              "check prints\n  set R1=0041 R3=0010\n  run 000 limit 100\n  expect printer \"G\"\n  expect R0=0047 "
              "FSR=0\n  expect end halt\n");
    Ran ran = shell(checker + " pass.check");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "PASS  pass.check:2: adds\n1 check: 1 passed, 0 failed; 2 of 2 points\n");
    EXPECT_EQ(ran.err, "");

    ran = shell(checker + " --replays out pass.check mixed.check");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out,
              "PASS  pass.check:2: adds\n"
              "PASS  mixed.check:4: adds\n"
              "FAIL  mixed.check:8: prints\n"
              "      mixed.check:11: printer: differs at byte 1 (line 1) of 1: expected \"G\" (1 bytes), got \"F\"\n"
              "      mixed.check:12: R0: expected 0047, got 0046\n"
              "      replay: out/mixed/02-prints/session.txt\n"
              "3 checks: 2 passed, 1 failed; 3 of 4 points\n");
    EXPECT_TRUE(fs::exists("out/mixed/02-prints/t.cm"));
    EXPECT_FALSE(fs::exists("KOBU.LPT"));   // the device files go to the checker's own folder

    // Files it cannot use: every faulty line, and no check runs.
    writeFile("bad.check", "load t.asm\ncheck a\n  run 000 limit 99999\n  expect R0=1\ncheck b\n  expect Q=1\n");
    ran = shell(checker + " pass.check bad.check");
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err,
              "bad.check:3: run takes a start address or cnt, then optionally limit N (0-32767): run 000 limit 5000\n"
              "bad.check:6: no register, bus or flag is named \"Q\" (CMAR MAR C PC IR FLAG FSR R0 R1 R2 R3 R4 R5 R6 "
              "R7 LBUS RBUS ABUS SBUS IOBUS ZER NEG CRY OVR CZ T)\n"
              "bad.check:5: the check \"b\" expects nothing\n");
    for (const std::string& args : {std::string(""), std::string("--frob pass.check"), std::string("nothere.check"),
                                    std::string("--jobs 0 pass.check"), std::string("--budget x pass.check")}) {
        ran = shell(checker + " " + args);
        EXPECT_EQ(ran.status, 2) << args;
        EXPECT_EQ(ran.err.rfind("torix5-check: ", 0), 0u) << args << ": " << ran.err;
    }
    EXPECT_EQ(shell(checker + " --help").status, 0);
}

TEST_F(CheckProgram, ReplaysShowTheValuesTheFailuresReported) {
    writeFile("t.asm", program);
    writeFile("t.check",
              "load t.asm\n"
              "check everything differs\n"
              "  set R1=0041 R3=0010 FLAG=100001\n"
              "  run 000 limit 100\n"
              "  expect R0=1111 R1=2222 PC=3333 C=44 FSR=5 CMAR=066 MAR=0777 FLAG=001100 T=0\n"
              "  expect LBUS=1111 IOBUS=2222\n"
              "  expect mm 000F = 1 2 3\n"
              "  expect cm 006 = 1 2\n"
              "  expect printer \"XY\\r\\n\"\n"
              "  expect steps <= 5\n"
              "  expect end limit\n");
    Ran ran = shell(checker + " --replays r t.check");
    ASSERT_EQ(ran.status, 1);
    // Every "NAME: expected X, got Y" and where the replay is.
    const std::regex itemFailure(R"(t\.check:\d+: (\w+): expected \S+, got (\S+)\n)");
    const std::regex wordFailure(R"(t\.check:\d+: (MM|CM) (\w+): expected \S+, got (\S+)\n)");
    std::map<std::string, std::string> items;
    std::vector<std::pair<std::string, std::string>> words;
    for (auto it = std::sregex_iterator(ran.out.begin(), ran.out.end(), itemFailure); it != std::sregex_iterator(); ++it) {
        if ((*it)[1] != "steps" && (*it)[1] != "end") items[(*it)[1]] = (*it)[2];
    }
    for (auto it = std::sregex_iterator(ran.out.begin(), ran.out.end(), wordFailure); it != std::sregex_iterator(); ++it)
        words.emplace_back((*it)[2], (*it)[3]);
    ASSERT_EQ(items.size(), 11u) << ran.out;
    ASSERT_EQ(words.size(), 5u) << ran.out;    // MM 000F-0011, CM 006 and 007
    EXPECT_NE(ran.out.find("steps: expected at most 5, got 8\n"), std::string::npos);
    EXPECT_NE(ran.out.find("end: expected limit, got halt\n"), std::string::npos);

    // The replay, typed into the console in its folder.
    fs::current_path("r/t/01-everything-differs");
    const Ran replay = shell(console + " < session.txt");
    EXPECT_EQ(replay.status, 0);
    const std::map<std::string, std::string> registers = registerLine(replay.out);
    const std::map<std::string, std::string> buses = busLine(replay.out);
    for (const auto& [name, got] : items) {
        std::string shown;
        const std::string flags = registers.count("ZNCOCT") ? registers.at("ZNCOCT") : "";
        const size_t flag = std::string("ZER NEG CRY OVR CZ  T   ").find(name + " ");
        if (name == "FLAG") {
            shown = flags;
        } else if (flag != std::string::npos && flag % 4 == 0 && flags.size() == 6) {
            shown = flags.substr(flag / 4, 1);
        } else if (registers.count(name)) {
            shown = registers.at(name);
        } else if (buses.count(name)) {
            shown = buses.at(name);
        }
        EXPECT_EQ(shown, got) << name;
    }
    for (const auto& [address, got] : words) {
        EXPECT_NE(replay.out.find("     " + address + ":" + got + "\n"), std::string::npos) << address;
    }
    EXPECT_NE(replay.out.find(" CPU HALT !\n   8 STEPS USED\n"), std::string::npos);
    EXPECT_EQ(readFile("KOBU.LPT"), "F");   // what the printer got, as the failure said
    EXPECT_EQ(readFile("expected.lpt"), "XY\r\n");
}

// A class: examples/isa/isa.asm and broken variants of it, each in a folder
// of its own, checked by examples/isa/isa.check and a check of the hello
// demo whose program and output are the teacher's (beside the check file).
class CheckClass : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        const std::string source = readFile(sourceDir / "examples/isa/isa.asm");
        struct Variant {
            const char* folder;
            const char* from;
            const char* to;
        };
        const Variant variants[] = {
            {"good", "", ""},
            // a wrong ALU function: the stack grows upwards
            {"alu", "spush:  L=R7 R=#1 SUB S=R7", "spush:  L=R7 R=#1 ADD S=R7"},
            // a wrong flag: JC tests V
            {"flag", "jc:     L=FSR R=#2 AND", "jc:     L=FSR R=#1 AND"},
            // a missing carry: a jump not taken leaves PC at w
            {"carry", "skip:   L=PC R=0 ADD ONEIN S=PC JUMP fetch", "skip:   L=PC R=0 ADD S=PC JUMP fetch"},
            // an off-by-one loop: SHL shifts n + 1 times
            {"loop", "shl:    L=IR PASS S=R4", "shl:    L=IR R=#1 ADD S=R4"},
            // does not assemble
            {"broken", "decode: DISP03 optab", "decode: L=R9\n        DISP03 optab"},
            // never halts: the reset goes round and round
            {"endless", "reset:  L=0 R=##0400 PASS S=R7", "reset:  JUMP reset"},
        };
        for (const Variant& v : variants) {
            std::string text = source;
            if (*v.from != '\0') {
                const size_t at = text.find(v.from);
                ASSERT_NE(at, std::string::npos) << v.folder;
                text.replace(at, std::string(v.from).size(), v.to);
            }
            fs::create_directories(dir / "class" / v.folder);
            writeFile(dir / "class" / v.folder / "isa.asm", text);
        }
        fs::create_directories(dir / "class" / "empty");
        fs::create_directories(dir / "teacher");
        fs::copy_file(sourceDir / "examples/isa/isa.check", dir / "teacher/isa.check");
        fs::copy_file(sourceDir / "examples/hello/hello.mm", dir / "teacher/hello.mm");
        fs::copy_file(sourceDir / "examples/hello/expected.lpt", dir / "teacher/expected.lpt");
        writeFile(dir / "teacher/demo.check",
                  "load isa.asm\nload @hello.mm\ncheck hello prints its greeting\n  run\n  expect end halt\n"
                  "  expect printer file @expected.lpt\n");
    }

    // Every file of the class with its bytes and time of change.
    std::map<std::string, std::string> classFiles() {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir / "class")) {
            struct stat info;
            ::stat(entry.path().c_str(), &info);
            files[entry.path().string()] = (entry.is_regular_file() ? readFile(entry.path()) : std::string("dir")) +
                                           "@" + std::to_string(info.st_mtim.tv_sec) + "." +
                                           std::to_string(info.st_mtim.tv_nsec);
        }
        return files;
    }
};

TEST_F(CheckClass, BrokenVariantsGetTheirVerdicts) {
    const std::map<std::string, std::string> before = classFiles();
    shell("chmod -R a-w class");
    const Ran ran = shell(checker + " --jobs 2 --verbose --replays replays --junit junit.xml --gradescope gs " +
                          "teacher/isa.check teacher/demo.check class/*/");
    shell("chmod -R u+w class");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(classFiles(), before);   // the submissions were only read

    // The table: the checks by number, then a row of + and - per folder.
    std::vector<std::string> checkNames;
    const std::regex checkLine(R"(\n +(\d+)  teacher/\w+\.check:\d+: (.*) \(1 point\))");
    for (auto it = std::sregex_iterator(ran.out.begin(), ran.out.end(), checkLine); it != std::sregex_iterator(); ++it)
        checkNames.push_back((*it)[2]);
    ASSERT_GT(checkNames.size(), 60u);
    std::map<std::string, std::vector<std::string>> failed;   // folder -> names of its failed checks
    std::map<std::string, std::string> points;
    const std::regex row(R"(\n(\w+) +([-+ ]+?)  +(\d+/\d+)(?=\n))");
    for (auto it = std::sregex_iterator(ran.out.begin(), ran.out.end(), row); it != std::sregex_iterator(); ++it) {
        std::string marks = (*it)[2];
        marks.erase(std::remove(marks.begin(), marks.end(), ' '), marks.end());
        ASSERT_EQ(marks.size(), checkNames.size()) << (*it)[1];
        std::vector<std::string>& names = failed[(*it)[1]];
        for (size_t i = 0; i < marks.size(); ++i) {
            if (marks[i] == '-') names.push_back(checkNames[i]);
        }
        points[(*it)[1]] = (*it)[3];
    }
    ASSERT_EQ(failed.size(), 8u) << ran.out;
    const std::string total = std::to_string(checkNames.size());
    EXPECT_EQ(failed["good"], std::vector<std::string>{});
    EXPECT_EQ(points["good"], total + "/" + total);
    for (const char* all : {"broken", "empty", "endless"}) {
        EXPECT_EQ(failed[all].size(), checkNames.size()) << all;
        EXPECT_EQ(points[all], "0/" + total) << all;
    }
    EXPECT_EQ(failed["alu"], (std::vector<std::string>{
                                 "PUSH, PUSH, POP, POP: last in, first out; the flags stay",
                                 "CALL pushes the address behind w, RET returns there",
                                 "CALL and RET ten times",
                             }));
    EXPECT_EQ(failed["flag"], (std::vector<std::string>{
                                  "JC jumps when C is set", "JC runs on when C is clear", "JC taken ten times",
                              }));
    for (const char* name : {"JZ runs on when Z is clear", "JNZ runs on when Z is set", "JV runs on when V is clear"}) {
        EXPECT_NE(std::find(failed["carry"].begin(), failed["carry"].end(), name), failed["carry"].end()) << name;
    }
    for (const char* name : {"JMP jumps", "JZ jumps when Z is set", "LDI Rb,#w: a = 0 is no index; the flags stay"}) {
        EXPECT_EQ(std::find(failed["carry"].begin(), failed["carry"].end(), name), failed["carry"].end()) << name;
    }
    // (The ADD and SUB checks begin with SHL R0,0.)
    EXPECT_EQ(failed["loop"], (std::vector<std::string>{
                                  "ADD Rb,Ra: a carry out of two negative numbers", "SUB Rb,Ra with a borrow: N and C",
                                  "SHL Rb,n", "SHL Rb,0 and SHR Rb,0 change nothing", "SHR Rb,15 and SHL Rb,16",
                              }));

    // The reasons: a file that is not there, a source that does not
    // assemble, a run without end.
    EXPECT_NE(ran.out.find("FAIL  teacher/isa.check:20: ADD Rb,Ra: a carry out of two negative numbers\n"
                           "      teacher/isa.check:10: isa.asm: No such file or directory\n"),
              std::string::npos);
    EXPECT_NE(ran.out.find("teacher/isa.check:10: isa.asm does not assemble: isa.asm:83: unknown LBUS source 'R9'"),
              std::string::npos);
    EXPECT_NE(ran.out.find("FAIL  teacher/demo.check:3: hello prints its greeting\n"
                           "      teacher/demo.check:4: the run did not end within 1000000 steps"),
              std::string::npos);
    EXPECT_NE(ran.out.find("\nempty    " ), std::string::npos);

    // Replays of the failures, apart from the class.
    EXPECT_TRUE(fs::exists("replays/alu/isa"));
    EXPECT_TRUE(fs::exists("replays/endless/demo/01-hello-prints-its-greeting/session.txt"));
    EXPECT_FALSE(fs::exists("replays/good"));

    // JUnit XML: well-formed, valid for the schema of the format, the counts right.
    auto trimmed = [](std::string text) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    };
    Ran xml = shell("xmllint --noout --schema " + (sourceDir / "check/tests/junit.xsd").string() + " junit.xml");
    EXPECT_EQ(xml.status, 0) << xml.err;
    xml = shell("xmllint --xpath 'string(/testsuites/@tests)' junit.xml");
    EXPECT_EQ(trimmed(xml.out), std::to_string(8 * checkNames.size()));
    xml = shell("xmllint --xpath 'count(//testsuite[@name=\"flag\"]/testcase/failure)' junit.xml");
    EXPECT_EQ(trimmed(xml.out), "3");
    xml = shell("xmllint --xpath 'string(//testsuite[@name=\"alu\"]/properties/property[@name=\"points\"]/@value)' "
                "junit.xml");
    EXPECT_EQ(trimmed(xml.out), std::to_string(checkNames.size() - 3));

    // Gradescope: one results.json per folder, each test with its name, score and output.
    for (const auto& [folder, names] : failed) {
        const Ran json = shell("jq -e '[.tests[] | select((.name | type) == \"string\" and (.score | type) == "
                               "\"number\" and (.max_score | type) == \"number\" and (.output | type) == \"string\")] "
                               "| length' gs/" + folder + "/results.json");
        EXPECT_EQ(json.status, 0) << folder << json.err;
        EXPECT_EQ(json.out, std::to_string(checkNames.size()) + "\n") << folder;
        const Ran score = shell("jq '[.tests[].score] | add' gs/" + folder + "/results.json");
        EXPECT_EQ(score.out, std::to_string(checkNames.size() - names.size()) + "\n") << folder;
    }
}

TEST_F(CheckProgram, MutationReportByLineAndField) {
    // R0 := R1 + 1, then halt; a word behind the halt that nothing runs.
    writeFile("m.asm", "; m.asm\n        L=R1 R=#1 ADD S=R0\n        HALT\n        L=R2 S=R3\n");
    writeFile("m.check", "load m.asm\ncheck adds one\n  set R1=0004\n  run\n  expect R0=0005\n  expect end halt\n");
    // The source halts after 2 steps: a budget of 2000 tells a mutant that
    // never ends as surely as the default million, and the report is the same,
    // in a fraction of the time (most under the sanitizers, where the default
    // took a minute).
    const std::string mutants = checker + " --jobs 2 --budget 2000 --mutants m.asm ";
    const Ran ran = shell(mutants + "m.check");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.out.substr(0, ran.out.find("\n\n") + 2),
              "mutants of m.asm: 236 variants of 3 microinstructions, run against 1 check of m.check\n"
              "caught 72, survived 164: score 30.5 %\n"
              "of the survivors, 78 are in words no check executes, 50 leave every run of every check as the source "
              "does, and 36 change only what no check expects\n\n");
    // By source line, each survivor with what it changed: 4 or 1 is 4 + 1;
    // a halt in the first word changes only what the check does not expect.
    EXPECT_NE(ran.out.find("m.asm:2: 000  L=R1 R=#1 ADD S=R0\n"
                           "    LSRC     L=R1 -> L=R(IR67+1)          nothing\n"
                           "    ALUF     ADD -> OR                    nothing\n"),
              std::string::npos);
    EXPECT_NE(ran.out.find("    SPEC     NOSPEC -> HALT               CMAR LBUS RBUS ABUS SBUS steps\n"
                           "m.asm:3: 001  HALT\n"),
              std::string::npos);
    EXPECT_NE(ran.out.find("m.asm:4: 002  L=R2 S=R3\n"
                           "    LSRC     L=R2 -> L=R0                 (no check executes this word)\n"),
              std::string::npos);
    EXPECT_EQ(ran.out.find("ADD -> SUB"), std::string::npos);    // 4 - 1 is caught
    EXPECT_EQ(ran.out.find("HALT -> NOSPEC"), std::string::npos);

    // What a survivor changed is named in the machine's order, whatever order
    // the checks ran in (the fastest first, by their times): the check files
    // in either order give the same report below its first line.
    writeFile("n.check", "load m.asm\ncheck wraps\n  set R1=FFFF\n  run\n  expect end halt\n");
    const Ran mn = shell(mutants + "m.check n.check");
    const Ran nm = shell(mutants + "n.check m.check");
    ASSERT_EQ(mn.status, 1) << mn.err;
    ASSERT_EQ(nm.status, 1) << nm.err;
    EXPECT_EQ(mn.out.substr(mn.out.find('\n')), nm.out.substr(nm.out.find('\n')));
    EXPECT_NE(mn.out.find("CMAR LBUS RBUS ABUS SBUS"), std::string::npos);

    // A check that fails on the source itself makes the report meaningless.
    writeFile("wrong.check", "load m.asm\ncheck c\n  run\n  expect R0=0002\n");
    const Ran wrong = shell(checker + " --mutants m.asm wrong.check");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "torix5-check: wrong.check:2: c fails on m.asm itself: R0: expected 0002, got 0001\n");
    writeFile("other.check", "check c\n  run 000 limit 5\n  expect end limit\n");
    EXPECT_EQ(shell(checker + " --mutants m.asm other.check").err, "torix5-check: no check loads m.asm\n");
}

TEST_F(CheckProgram, TheExamplesPassTheirChecks) {
    const Ran ran = shell(checker + " --no-replays " + (sourceDir / "examples").string() + "/*/*.check");
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_EQ(ran.out.find("FAIL"), std::string::npos);
    EXPECT_NE(ran.out.find(" passed, 0 failed;"), std::string::npos);
}

}  // namespace
