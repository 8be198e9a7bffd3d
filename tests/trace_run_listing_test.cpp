// The listing of a trace run, laid out once per run with only the digits
// filled in at each step, against the header and value lines formed afresh
// by printTraceHeader and printTraceValues: for many selections and machine
// states, on the console and in the listing file.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/console_io.h"
#include "console/file_command.h"
#include "debug/trace.h"
#include "machine/machine_state.h"
#include "tests/run_helpers.h"
#include "tests/session.h"

namespace {

// Answers for the "   TD?" dialog that select a set of items.
const char* const selections[] = {
    "",                              // the initial selection: CMAR alone
    "S\n*\nB*\n\n",                  // everything
    "R\nCMAR\n\n",                   // nothing at all
    "S\nR5\nR2\nFLAG\nFSR\n\n",      // some registers
    "S\nB*\n\nR\nRBUS\nCMAR\n\n",    // four buses
    "S\nR*\nC\nMAR\nIR\nPC\n\n",     // general registers, C, MAR, IR, PC
    "S\n*\n\nR\nR0\nR7\nFLAG\n\n",   // registers but R0, R7 and the flags
};

void randomState(std::mt19937& random) {
    MachineState& m = machine;
    auto word = [&] { return uint16_t(random()); };
    // CMAR as a run leaves it: mostly in CM, sometimes beyond it.
    m.CMAR = int32_t(random() % 8 == 0 ? 0x400 + random() % 0xC01 : random() % 0x400);
    m.MAR = word();
    m.C = uint8_t(random());
    m.PC = word();
    m.IR = word();
    m.FSR = word();
    for (uint16_t& r : m.R) r = word();
    m.LBUS = word();
    m.RBUS = word();
    m.ABUS = word();
    m.SBUS = word();
    m.IOBUS = word();
    for (uint8_t* flag : {&m.ZER, &m.NEG, &m.CRY, &m.OVR, &m.CZ, &m.T}) *flag = uint8_t(random() % 2);
}

class TraceRunListing : public FreshMachineScratchDirTest {
protected:
    // Lists `steps` random states both ways; returns {laid out, afresh}.
    std::pair<std::string, std::string> listBothWays(std::mt19937& random, int steps) {
        std::string laidOut;
        std::string afresh;
        std::mt19937 again = random;
        consoleAttachStrings("", &laidOut);
        beginTraceRunListing();
        for (int i = 0; i < steps; ++i) {
            randomState(random);
            listTraceRunStep();
        }
        endTraceRunListing();
        consoleFlush();
        consoleAttachStrings("", &afresh);
        for (int i = 0; i < steps; ++i) {
            randomState(again);
            listTraceLines();
        }
        consoleFlush();
        return {laidOut, afresh};
    }
};

TEST_F(TraceRunListing, ConsoleLinesAreThoseFormedAfresh) {
    std::mt19937 random(5);
    for (const char* selection : selections) {
        SCOPED_TRACE(selection);
        resetMachine();
        runDialog(selection, traceItemDialog);
        auto [laidOut, afresh] = listBothWays(random, 200);
        EXPECT_FALSE(afresh.empty());
        EXPECT_EQ(laidOut, afresh);
    }
}

TEST_F(TraceRunListing, ListingFileLinesAreThoseFormedAfresh) {
    std::mt19937 random(7);
    for (const char* selection : selections) {
        SCOPED_TRACE(selection);
        resetMachine();
        runDialog(selection, traceItemDialog);
        runDialog("laid-out.lst\nY\n", fileCommand);
        ASSERT_TRUE(listingFileOpen);
        std::mt19937 again = random;
        std::string console;
        consoleAttachStrings("", &console);
        beginTraceRunListing();
        // Enough steps to fill the block buffer several times.
        const int steps = 30000;
        for (int i = 0; i < steps; ++i) {
            randomState(random);
            listTraceRunStep();
        }
        endTraceRunListing();
        runDialog("afresh.lst\nY\n", fileCommand);
        ASSERT_TRUE(listingFileOpen);
        for (int i = 0; i < steps; ++i) {
            randomState(again);
            listTraceLines();
        }
        closeListingFile();
        consoleFlush();
        EXPECT_EQ(console, "");
        std::string laidOut = readFile("laid-out.lst");
        std::string afresh = readFile("afresh.lst");
        EXPECT_GE(afresh.size(), size_t(steps) * 4);   // at least the two line ends
        EXPECT_TRUE(laidOut == afresh) << "the listing files differ";
    }
}

}  // namespace
