// Long runs through the fast paths of the engine and the run loops: loops of
// millions of steps whose end state follows in closed form from the loop
// counts, checked register by register, with the exact console text (every
// progress text of an R run included).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "debug/break_points.h"
#include "debug/run.h"
#include "debug/trace.h"
#include "machine/machine_state.h"
#include "images/save.h"
#include "tests/robustness_support.h"
#include "tests/run_helpers.h"
#include "tests/session.h"

namespace {

const std::string prompts = " CMAR=? MAX STEP=?";
const std::string traceNoLimitLine = "   MAX STEP IS'NT  USED\n";

// A word with the 16-bit constant of RSRC 11 in bits 24-39.
uint64_t constantWord(Micro f, uint16_t constant) {
    f.RSRC = 11;
    f.COND = constant >> 13;
    f.SPEC = constant >> 9 & 0xF;
    f.ADRS = constant & 0x1FF;
    return encode(f);
}

Micro fields(unsigned LSRC, unsigned RSRC, unsigned ALUF, unsigned SDST) {
    Micro f = runStep();
    f.LSRC = LSRC;
    f.RSRC = RSRC;
    f.ALUF = ALUF;
    f.SDST = SDST;
    return f;
}

// Rn := Rn - 1 (RSRC 10 with ADRS 1), setting the flags.
uint64_t decrementWord(unsigned n) {
    Micro f = fields(n, 10, 1, n);
    f.ADRS = 1;
    return encode(f);
}

// Continue at `target` (in page 0) unless ZER is set.
uint64_t loopUntilZeroWord(unsigned target) {
    Micro f = runStep();
    f.SEQ = 4;
    f.COND = 0;
    f.ADRS = target;
    return encode(f);
}

// The ALU loop: R2 passes; each counts R1 down from `count` to 0 and adds
// every value of R1 into R3.
//   000 R3 := 0             003 R3 := R3 + R1        006 R2 := R2 - 1
//   001 R2 := passes        004 R1 := R1 - 1         007 back to 002 unless ZER
//   002 R1 := count         005 back to 003 unless ZER   008 halt
void loadAluLoop(uint16_t passes, uint16_t count) {
    storeCM(0x000, constantWord(fields(15, 11, 7, 3), 0));
    storeCM(0x001, constantWord(fields(15, 11, 7, 2), passes));
    storeCM(0x002, constantWord(fields(15, 11, 7, 1), count));
    storeCM(0x003, encode(fields(3, 1, 0, 3)));
    storeCM(0x004, decrementWord(1));
    storeCM(0x005, loopUntilZeroWord(0x003));
    storeCM(0x006, decrementWord(2));
    storeCM(0x007, loopUntilZeroWord(0x002));
    storeCM(0x008, haltWord());
}
int64_t aluLoopSteps(int64_t passes, int64_t count) { return 2 + passes * (1 + count * 3 + 2) + 1; }
// (1 + 2 + ... + count) once per pass, modulo 10000 hex.
uint16_t aluLoopSum(int64_t passes, int64_t count) { return uint16_t(passes * (count * (count + 1) / 2)); }
constexpr uint16_t innerCount = 0xF00D;

// The memory loop: R5 passes; each walks R1 down from 3FF to 0 and adds 1 to
// every MM word with a read request, the read, a write request and the write.
//   000 R2 := 0             004 R2 := MM[MAR] + 1           008 back to 002 unless ZER
//   001 R5 := passes        005 MAR := R1 (write), R1 - 1   009 halt
//   002 R1 := 3FF           006 MM[MAR] := R2; back to 003 unless NEG
//   003 MAR := R1 (read)    007 R5 := R5 - 1
void loadMemoryLoop(uint16_t passes) {
    storeCM(0x000, constantWord(fields(15, 11, 7, 2), 0));
    storeCM(0x001, constantWord(fields(15, 11, 7, 5), passes));
    storeCM(0x002, constantWord(fields(15, 11, 7, 1), 0x3FF));
    Micro read = fields(1, 15, 7, 15);
    read.MEMC = 0;
    storeCM(0x003, encode(read));
    Micro add = fields(12, 10, 0, 2);
    add.ADRS = 1;
    storeCM(0x004, encode(add));
    Micro write = fields(1, 10, 1, 1);
    write.ADRS = 1;
    write.MEMC = 1;
    storeCM(0x005, encode(write));
    Micro store = fields(2, 15, 7, 15);
    store.SEQ = 4;
    store.COND = 1;   // NEG
    store.ADRS = 0x003;
    storeCM(0x006, encode(store));
    storeCM(0x007, decrementWord(5));
    storeCM(0x008, loopUntilZeroWord(0x002));
    storeCM(0x009, haltWord());
}
int64_t memoryLoopSteps(int64_t passes) { return 2 + passes * (1 + 0x400 * 4 + 2) + 1; }

// A trace run without a step limit whose one trace point (3FF) is never
// reached: the engine's path, nothing listed.
std::string traceRunUnlisted() {
    return runDialog("A\nS\n3FF\n\n\nG\n0\n-12345\n\n", traceCommand);
}
std::string unlistedTraceRunText(int64_t steps) {
    return "  T?ADDRESS\n   TA?SET\n    ADRS ?    ADRS ?   TA?\r\n  T?GO\n" + prompts + traceNoLimitLine + haltLine +
           stepsUsedLine(int(steps % 0x8000)) + "  T?\r\n";
}

using LongRun = FreshMachineTest;

TEST_F(LongRun, AluLoopOfThreeMillionSteps) {
    const int passes = 17;
    loadAluLoop(passes, innerCount);
    const int64_t steps = aluLoopSteps(passes, innerCount);
    ASSERT_EQ(steps, 3134157);
    EXPECT_EQ(traceRunUnlisted(), unlistedTraceRunText(steps));
    const MachineState& m = machine;
    EXPECT_EQ(m.CMAR, 0x009);
    EXPECT_EQ(m.R[1], 0);
    EXPECT_EQ(m.R[2], 0);
    EXPECT_EQ(m.R[3], aluLoopSum(passes, innerCount));
    EXPECT_NE(m.R[3], 0);
    // The last SUB was 0001 - 0001; the last step halted with C at 0.
    EXPECT_EQ(m.ZER, 1);
    EXPECT_EQ(m.NEG, 0);
    EXPECT_EQ(m.CRY, 0);
    EXPECT_EQ(m.OVR, 0);
    EXPECT_EQ(m.CZ, 1);
    EXPECT_EQ(m.SBUS, 0);       // the halt puts zero on the buses
    EXPECT_EQ(m.memState, MemIdle);
}

TEST_F(LongRun, MemoryLoopOfThreeMillionSteps) {
    const int passes = 700;
    loadMemoryLoop(passes);
    for (int a = 0; a < memoryWords; ++a) machine.MM[a] = uint16_t(a * 0x41 + 0xFF00);
    const int64_t steps = memoryLoopSteps(passes);
    ASSERT_EQ(steps, 2869303);
    EXPECT_EQ(traceRunUnlisted(), unlistedTraceRunText(steps));
    const MachineState& m = machine;
    for (int a = 0; a < memoryWords; ++a) {
        ASSERT_EQ(m.MM[a], uint16_t(a * 0x41 + 0xFF00 + passes)) << "MM " << a;
    }
    EXPECT_EQ(m.CMAR, 0x00A);
    EXPECT_EQ(m.R[1], 0xFFFF);                          // walked below 0
    EXPECT_EQ(m.R[2], uint16_t(0xFF00 + passes));       // the last word written, MM[0]
    EXPECT_EQ(m.R[5], 0);
    EXPECT_EQ(m.MAR, 0x000);
    EXPECT_EQ(m.memState, MemIdle);
}

// Every progress text of the run, formed here from the step count alone.
std::string everyProgressText(int64_t steps) {
    std::string text;
    text.reserve(size_t(steps) * 15);
    for (int64_t n = 1; n <= steps; ++n) text += progressText(int(n % 0x8000), n / 0x8000);
    return text;
}

TEST_F(LongRun, RunWritesEveryProgressTextOfALongRun) {
    const int passes = 3;
    loadAluLoop(passes, innerCount);
    const int64_t steps = aluLoopSteps(passes, innerCount);
    std::string out = runDialog("0\n-12345\n", runCommand);
    std::string expected = prompts + runNoLimitLine + runOpening + everyProgressText(steps) +
                           runClosing(stepsUsedLine(int(steps % 0x8000)));
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected) << "the output differs from the expected";
    EXPECT_EQ(machine.R[3], aluLoopSum(passes, innerCount));
}

TEST_F(LongRun, BreakPointsAndTracePointsThatAreNeverReachedChangeNothing) {
    const int passes = 4;
    loadAluLoop(passes, innerCount);
    runDialog("S\n3F0\n3FF\n\n\n", breakPointDialog);
    std::string out = runDialog("A\nS\n3F1\n3F2\n3F3\n3F4\n3F5\n3F6\n3F7\n3F8\n3F9\n3FA\n\n\nG\n0\n-12345\n\n", traceCommand);
    const int64_t steps = aluLoopSteps(passes, innerCount);
    const std::string tail = traceNoLimitLine + haltLine + stepsUsedLine(int(steps % 0x8000)) + "  T?\r\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(machine.R[3], aluLoopSum(passes, innerCount));
    EXPECT_EQ(machine.CMAR, 0x009);
}

using LongRunOfTheProgram = FreshMachineScratchDirTest;

// The built program writes a long run's progress text from several buffers
// in turn, the full ones behind the run; to a file and to a pipe it must
// write the same bytes in the same order as the in-process console, break
// lines, closing lines and the commands after the runs included.
TEST_F(LongRunOfTheProgram, WritesEveryByteInOrderToAFileAndToAPipe) {
    const int passes = 2;
    loadAluLoop(passes, innerCount);
    // The loop as a CM load file (the program starts with a cleared CM).
    FILE* loadFile = std::fopen("alu.cm", "wb");
    ASSERT_NE(loadFile, nullptr);
    saveImage(loadFile, cmMemory, 0, 8);
    ASSERT_EQ(std::fclose(loadFile), 0);
    // Two runs from 000 without a limit, each stopped by the break point at
    // the halt word, with a register dump between them.
    const std::string input = "L\nalu.cm\nY\nB\nS\n8\n.\n.\nR\n0\n-12345\nD\nR\n.\nR\n0\n-12345\nD\nR\n.\nE\n";
    const std::string expected = runSession(input);
    const int64_t steps = aluLoopSteps(passes, innerCount);
    ASSERT_EQ(robustness::countOf(expected, " BREAK !! AT "), 2u) << expected.substr(0, 2000);
    ASSERT_GT(expected.size(), size_t(2 * steps * 12)) << "the runs wrote less than every step's text";

    int status = -1;
    const std::string toFile = runProgram(input, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(toFile.size(), expected.size());
    EXPECT_TRUE(toFile == expected) << "the output to a file differs";

    const std::string toPipe = runProgramIntoPipe(input);
    ASSERT_EQ(toPipe.size(), expected.size());
    EXPECT_TRUE(toPipe == expected) << "the output to a pipe differs";
}

}  // namespace
