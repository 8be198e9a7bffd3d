// Running checks: every kind of expectation passing and failing with the
// failure's text, the ways a check fails before its expectations (a missing
// file, a source that does not assemble, a run that never ends, an error
// nobody expected), names that leave a submission's folder, and the replay
// session of a failure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "check/check_file.h"
#include "check/check_run.h"
#include "console/console_io.h"
#include "tests/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// R0 := R1 + 5, printed; MM[R3] := R0; halt. Eight steps.
const char* const program =
    "        L=R1 R=#5 ADD S=R0\n"
    "        L=0 R=##ED01 PASS S=R6\n"
    "        L=R6 LDIR               ; IR := ED01, the printer\n"
    "        IOEXEC\n"
    "        L=R0 LDIO               ; the low byte of R0 is printed\n"
    "        L=R3 WRITE\n"
    "        L=R0                    ; MM[R3] := R0\n"
    "        HALT\n";

// Fixture whose checks read their sources from sub/ and run in work/, so device files a run writes
// stay apart from the sources. Each source gives one way a run ends: t.asm halts after eight
// steps, loop.asm never ends, error.asm stops with error 1, lamp.asm ends at OV, bad.asm does not
// assemble and io.asm reads the card reader twice.
class CheckRunTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // The console is attached to the fixture's own string with empty input before any check
        // runs.
        consoleAttachStrings("", &console);
        fs::create_directories("sub");
        fs::create_directories("work");
        writeFile("sub/t.asm", program);
        writeFile("sub/loop.asm", "loop: JUMP loop\n");
        // The second word, SEQ=9, is what the tests expect to end a run with error 1 (UNDEFINED
        // MICRO INSTRUCTION CODE).
        writeFile("sub/error.asm", "NOP\nSEQ=9\n");
        writeFile("sub/lamp.asm", "NOP\nOVHALT\n");
        writeFile("sub/bad.asm", "NOP\nL=R9\n");
        // Two inputs from the card reader (IR must hold EC00).
        writeFile("sub/io.asm", "IOEXEC\nIOEXEC\nNOP\nHALT\n");
        // t.asm with R1=0041 prints the low byte of 0041 + 5 = 0046, the single byte "F", so this
        // file matches that run.
        writeFile("sub/expected.lpt", "F");
    }

    // Runs every check of `text` with the files of sub/, in work/; returns
    // the outcome of each.
    std::vector<CheckOutcome> run(const std::string& text, bool confined = false) {
        // The text is parsed as "t.check", so every failure carries a line of this text; a parse
        // error fails the test and shows the first message.
        CheckFile file;
        std::vector<std::string> errors;
        EXPECT_TRUE(parseCheckFile(text, "t.check", file, errors)) << (errors.empty() ? "" : errors[0]);
        CheckPlace place;
        // place.folder is where plain names resolve, and checkFolder is where "@" names resolve;
        // confined rejects plain names that lead out of sub/.
        place.folder = (dir / "sub").string();
        place.checkFolder = dir.string();
        place.confined = confined;
        std::vector<CheckOutcome> outcomes;
        // The directory is switched to work/ only for the runs and then back to the scratch
        // folder, so later writeFile calls land where they expect.
        fs::current_path(dir / "work");
        for (const Check& check : file.checks) outcomes.push_back(runCheck(file, check, place, CheckOptions{}));
        fs::current_path(dir);
        return outcomes;
    }

    // The failures' texts of a check, "line: text" each.
    static std::vector<std::string> failures(const CheckOutcome& outcome) {
        std::vector<std::string> texts;
        // Each failure is turned into a "line: text" string, so a whole outcome compares as one
        // vector.
        for (const Failure& f : outcome.failures) texts.push_back(std::to_string(f.line) + ": " + f.text);
        return texts;
    }

    std::string console;
};

TEST_F(CheckRunTest, EveryExpectationPassesOnWhatTheMachineDid) {
    const std::vector<CheckOutcome> outcomes = run(
        "load t.asm\n"
        "check all\n"
        "  set R1=0041 R3=0010 T=0\n"
        "  run 000 limit 100\n"
        "  expect R0=0046 R1=0041 r3=00?0 IR=ED01 CMAR=008 MAR=0010 C=00 PC=0000 FSR=0 IOBUS=0046 SBUS=*\n"
        "  expect ZER=0 CZ=1 FLAG=000010 FLAG=0?0??0\n"
        "  expect mm 0010 = 0046\n"
        "  expect mm 000F-0011 = 00?6\n"  // fails below if the neighbours were written
        "  expect printer \"F\"\n"
        "  expect printer file expected.lpt\n"
        "  expect end halt\n"
        "  expect steps = 8\n"
        "  expect steps <= 8\n");
    ASSERT_EQ(outcomes.size(), 1u);
    // MM 000F and 0011 are 0000, not 00?6: the one failure.
    EXPECT_EQ(failures(outcomes[0]), (std::vector<std::string>{"8: MM 000F: expected 00?6, got 0000",
                                                               "8: MM 0011: expected 00?6, got 0000"}));
}

TEST_F(CheckRunTest, FailuresGiveTheExpectedAndTheActualValue) {
    struct Case {
        std::string expectation;
        std::string failure;
    };
    // With R1=0041, R0 ends at 0046 after eight steps and the printer holds "F". A short value
    // such as 7 is shown padded to the register's width, 0007, and "FG\r\n" first differs from "F"
    // at byte 2.
    const Case cases[] = {
        {"expect R0=0047", "R0: expected 0047, got 0046"},
        {"expect R0=00?7", "R0: expected 00?7, got 0046"},
        {"expect R0=7", "R0: expected 0007, got 0046"},
        {"expect CMAR=007", "CMAR: expected 007, got 008"},
        {"expect C=01", "C: expected 01, got 00"},
        {"expect FSR=8", "FSR: expected 8, got 0"},
        {"expect IOBUS=0000", "IOBUS: expected 0000, got 0046"},
        {"expect CZ=0", "CZ: expected 0, got 1"},
        {"expect FLAG=1?????", "FLAG: expected 1?????, got 000010"},
        {"expect mm 0010 = 0045", "MM 0010: expected 0045, got 0046"},
        {"expect cm 000 = 0", "CM 000: expected 0000000000, got 1A1C3F1E05"},
        {"expect printer \"FG\\r\\n\"",
         "printer: differs at byte 2 (line 1) of 1: expected \"FG\\r\\n\" (4 bytes), got \"F\""},
        {"expect end ov", "end: expected ov, got halt"},
        {"expect end limit", "end: expected limit, got halt"},
        {"expect end break 008", "end: expected break 008, got halt"},
        {"expect end error 12", "end: expected error 12 (NO DATA ON I/O DEVICE), got halt"},
        {"expect steps = 7", "steps: expected 7, got 8"},
        {"expect steps <= 7", "steps: expected at most 7, got 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectation);
        const std::vector<CheckOutcome> outcomes = run("load t.asm\ncheck c\nset R1=0041 R3=0010\nrun 000\n" +
                                                       c.expectation + "\n");
        EXPECT_FALSE(outcomes[0].passed);
        EXPECT_EQ(failures(outcomes[0]), std::vector<std::string>{"5: " + c.failure});
    }
}

TEST_F(CheckRunTest, EndsOfRuns) {
    struct Case {
        std::string check;
        std::vector<std::string> failures;
    };
    const Case cases[] = {
        {"load lamp.asm\nrun\nexpect end ov\nexpect steps = 2", {}},
        {"load loop.asm\nrun 000 limit 10\nexpect end limit\nexpect CMAR=000", {}},
        {"load loop.asm\nbreak 000\nrun 000\nexpect end break 000\nexpect steps = 1", {}},
        {"load t.asm\nbreak 003\nrun\nexpect end break 003\nrun cnt\nexpect end halt\nexpect R0=0005", {}},
        {"load error.asm\nrun\nexpect end error 1\nexpect CMAR=001", {}},
        // An error nobody expected fails the check, whatever else it expects.
        {"load error.asm\nrun\nexpect CMAR=001", {"3: the run ended with error 1 (UNDEFINED MICRO INSTRUCTION CODE)"}},
        {"load error.asm\nrun\nexpect end halt",
         {"4: end: expected halt, got error 1 (UNDEFINED MICRO INSTRUCTION CODE)"}},
        // A run without a limit that does not end stops the check there.
        {"budget 500\nload loop.asm\nrun\nexpect R0=FFFF",
         {"4: the run did not end within 500 steps (a run without a limit ends at a halt, an error or a break point)"}},
        // Device files: the cards of the check, an input past their end.
        {"load io.asm\nset IR=EC00\ncards \"Z\"\nrun\nexpect end error 12\nexpect IOBUS=005A", {}},
        {"load io.asm\nset IR=EC00\nrun\nexpect end error 17", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        const std::vector<CheckOutcome> outcomes = run("check c\n" + c.check + "\n");
        EXPECT_EQ(outcomes[0].passed, c.failures.empty());
        EXPECT_EQ(failures(outcomes[0]), c.failures);
    }
}

TEST_F(CheckRunTest, FilesThatCannotBeUsedFailTheCheckWithTheReason) {
    writeFile("sub/notload.cm", "XX\n");
    writeFile("sub/high.cm", "CM\n400  0000000000\n");
    writeFile("outside.asm", program);
    fs::create_symlink(dir / "outside.asm", dir / "sub" / "link.asm");
    struct Case {
        std::string statement;
        bool confined;
        std::string failure;
    };
    const Case cases[] = {
        {"load missing.cm", false, "missing.cm: No such file or directory"},
        {"load bad.asm", false, "bad.asm does not assemble: bad.asm:2: unknown LBUS source 'R9'"},
        {"load notload.cm", false, "load notload.cm: notload.cm:1: not a load file: the first line must begin with CM or MM"},
        {"load high.cm", false, "load high.cm: high.cm:2: address 400 is outside CM (000-3FF)"},
        {"cards deck.txt", false, "deck.txt: No such file or directory"},
        {"load ../outside.asm", true, "../outside.asm: lies outside the folder under check"},
        {"load link.asm", true, "link.asm: lies outside the folder under check"},
        {"load /etc/hostname", true, "/etc/hostname: lies outside the folder under check"},
        {"load @missing.cm", true, "@missing.cm: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::vector<CheckOutcome> outcomes = run("check c\n" + c.statement + "\nrun\nexpect R0=0\n", c.confined);
        EXPECT_EQ(failures(outcomes[0]), std::vector<std::string>{"2: " + c.failure});
        // A check that fails before running has no replay.
        EXPECT_FALSE(outcomes[0].replayable);
    }
    // Outside a submission's folder, names lead anywhere; "@" beside the check file.
    for (const char* load : {"load ../outside.asm", "load link.asm", "load @outside.asm"}) {
        EXPECT_TRUE(run(std::string("check c\n") + load + "\nset R1=0041 R3=0010\nrun\nexpect R0=0046\n")[0].passed)
            << load;
    }
    // "@" names stay allowed under confinement because they point beside the check file and not
    // into the submission.
    EXPECT_TRUE(run("check c\nload @outside.asm\nset R1=0041 R3=0010\nrun\nexpect R0=0046\n", true)[0].passed);
}

TEST_F(CheckRunTest, EachCheckStartsFromTheMachineAtProgramStart) {
    // The second check sets nothing, so R1=0 gives R0=0005. R3=0 writes that to MM 0000, leaving
    // MM 0010 at 0000, and 05 is printed; T reads 0 although the first check set it to 1.
    const std::vector<CheckOutcome> outcomes = run(
        "load t.asm\n"
        "check first\n  set R1=0041 R3=0010 T=1\n  run\n  expect printer \"F\"\n"
        "check second\n  run\n  expect R0=0005 T=0\n  expect mm 0010 = 0000\n  expect printer \"\\x05\"\n");
    EXPECT_TRUE(outcomes[0].passed);
    EXPECT_EQ(failures(outcomes[1]), std::vector<std::string>{});
}

TEST_F(CheckRunTest, TheReplayTypesWhatTheCheckDid) {
    writeFile("sub/a-very-long-name.cm", "CM\n3F0  FFFFFF1A00\n");
    const std::vector<CheckOutcome> outcomes = run(
        "load t.asm\n"
        "cards \"XY\"\n"
        "check c\n"
        "  load a-very-long-name.cm\n"
        "  set R1=0041 ZER=1 R3=0010\n"
        "  mm 03FE 1 2\n"
        "  cm 010 FFFFFF1A00\n"
        "  break 005\n"
        "  run 000 limit 50\n"
        "  expect R0=0000 LBUS=1234\n"
        "  expect mm 0010 = 1\n"
        "  expect printer \"G\"\n"
        "  run cnt\n"
        "  expect cm 010 = 1\n");
    const CheckOutcome& outcome = outcomes[0];
    EXPECT_TRUE(outcome.replayable);
    // The session is what a user would type into the console. The long name is typed shortened,
    // ZER=1 becomes the six FLAG bits 1 0 0 0 0 0, and the MM walk closes with one "." because it
    // stops by itself after 03FF, while the CM walk needs two. The expectations on R0, LBUS and mm
    // 0010 become the display commands that show them.
    EXPECT_EQ(outcome.replay.session,
              "L\nt.cm\nY\n"
              "L\na-very-long.cm\nY\n"
              "C\nR1\n0041\nR3\n0010\nFLAG\n1\n0\n0\n0\n0\n0\n.\n"
              "C\nMM\n03FE\n0001\n0002\n.\n"   // the walk ends by itself after 3FF
              "C\nCM\n010\nFFFFFF1A00\n.\n.\n"
              "B\nS\n005\n.\n.\n"
              "R\n000\n50\n"
              "D\nR\nB\nM\n0010\n0010\n.\n"
              "R\nCNT\n-12345\n"
              "D\nC\n010\n010\n.\n"
              "E\n");
    std::vector<std::string> names;
    for (const ReplayFile& f : outcome.replay.files) names.push_back(f.name);
    // The replay carries the loaded files under their typed names, the check's cards as KOBU.CRD,
    // and the expected printer output "G" as expected.lpt.
    EXPECT_EQ(names, (std::vector<std::string>{"t.cm", "KOBU.CRD", "a-very-long.cm", "expected.lpt"}));
    EXPECT_EQ(outcome.replay.files[1].bytes, "XY");
    EXPECT_EQ(outcome.replay.files[3].bytes, "G");
}

}  // namespace
