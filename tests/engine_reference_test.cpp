// The engine against the reference step (tests/reference_step.h), which
// works from the raw word by the machine's rules alone: on random words and
// random machine states, the nine phases and the step the run loops take
// (whatever step kind the word has) must each leave the machine state, the
// console output and the device files exactly as the reference does.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "tests/engine_fixture.h"
#include "tests/reference_step.h"

namespace {

constexpr char cardName[] = "KOBU.CRD";
constexpr char printerName[] = "KOBU.LPT";

// What a step did to the device files: whether they are open, where the
// card reader stands and what the printer's file holds.
struct Devices {
    bool cardOpen = false;
    long cardPosition = -1;
    bool printerOpen = false;
    std::string printed;
    bool operator==(const Devices&) const = default;
};

// `printerLength`: the length of the printer's file before the step; what
// the step wrote lies behind it.
Devices devicesNow(long printerLength) {
    Devices d;
    d.cardOpen = machine.cardFileOpen;
    if (d.cardOpen) d.cardPosition = std::ftell(machine.cardFile);
    d.printerOpen = machine.printerFileOpen;
    if (d.printerOpen) {
        std::fflush(machine.printerFile);
        const long end = std::ftell(machine.printerFile);
        const long from = std::min(printerLength, end);
        d.printed.resize(size_t(end - from));
        if (end > from) {
            const int reader = open(printerName, O_RDONLY);   // the machine's file is write-only
            EXPECT_EQ(pread(reader, d.printed.data(), d.printed.size(), from), ssize_t(d.printed.size()));
            close(reader);
        }
        d.printed = std::to_string(from) + ":" + d.printed;
    }
    return d;
}

std::string describe(const Devices& d) {
    return "card " + std::string(d.cardOpen ? "open at " + std::to_string(d.cardPosition) : "closed") + ", printer " +
           (d.printerOpen ? "open holding " + std::to_string(d.printed.size()) + " bytes" : "closed");
}

class EngineReferenceTest : public EngineFileTest {
protected:
    std::mt19937_64 random{20261216};
    unsigned pick(uint64_t n) { return unsigned(random() % n); }

    // The card data: bytes other than 1A, then the end mark 1A, then bytes
    // that no input may reach.
    std::string cardData;
    long printerLength = 0;   // the printer file's length before the step

    void writeCardData() {
        cardData.clear();
        for (int k = 0; k < 200; ++k) {
            char c = char(random());
            if (c == 0x1A) c = 'x';
            cardData += c;
        }
        cardData += '\x1A';
        cardData += "AFTER";
        writeFile(cardName, cardData);
    }

    // Device files as a running machine can have them: each open or closed
    // (a closed card reader's file now and then missing), the card reader at
    // any place of its data (its end mark and end included), and a transfer
    // pending only for a device whose file is open, as an I/O instruction
    // leaves it.
    void setDevices() {
        MachineState& m = machine;
        if (m.cardFileOpen) std::fseek(m.cardFile, long(pick(cardData.size() + 1)), SEEK_SET);
        // Open or close a file now and then only: that is slow.
        if (pick(16) == 0) {
            std::rename("card.away", cardName);   // back, if it was taken away
            if (pick(4) != 0) {
                if (!m.cardFileOpen) {
                    m.cardFile = std::fopen(cardName, "rb");
                    ASSERT_NE(m.cardFile, nullptr);
                    m.cardFileOpen = true;
                }
                std::fseek(m.cardFile, long(pick(cardData.size() + 1)), SEEK_SET);
            } else {
                if (m.cardFileOpen) std::fclose(m.cardFile);
                m.cardFile = nullptr;
                m.cardFileOpen = false;
                if (pick(2) == 0) std::rename(cardName, "card.away");
            }
        }
        if (pick(16) == 0) {
            if (pick(4) != 0) {
                if (!m.printerFileOpen) {
                    m.printerFile = std::fopen(printerName, "wb");
                    ASSERT_NE(m.printerFile, nullptr);
                    m.printerFileOpen = true;
                }
            } else {
                if (m.printerFileOpen) std::fclose(m.printerFile);
                m.printerFile = nullptr;
                m.printerFileOpen = false;
                std::remove(printerName);
            }
        }
        printerLength = 0;
        if (m.printerFileOpen) {
            std::fflush(m.printerFile);
            printerLength = std::ftell(m.printerFile);
        }
        m.ioState = IoIdle;
        const unsigned pending = pick(6);
        if (pending == 0 && m.cardFileOpen) m.ioState = IoInput;
        if (pending == 1 && m.printerFileOpen) m.ioState = IoOutput;
    }

    // Undoes what a step did to the device files, given how they stood
    // before it (`before`): a file the step opened is closed again (the
    // printer's removed), the card reader goes back to its place and the
    // printer's file back to where the step began to write.
    void restoreDevices(const MachineState& before) {
        MachineState& m = machine;
        if (m.cardFileOpen && !before.cardFileOpen) {
            std::fclose(m.cardFile);
        }
        if (before.cardFileOpen) std::fseek(before.cardFile, cardPositionBefore, SEEK_SET);
        if (m.printerFileOpen && !before.printerFileOpen) {
            std::fclose(m.printerFile);
            std::remove(printerName);
        }
        if (before.printerFileOpen) {
            std::fflush(before.printerFile);
            // The next step writes over what this one wrote; devicesNow
            // compares only the bytes behind printerLength.
            if (std::ftell(before.printerFile) != printerLength) std::fseek(before.printerFile, printerLength, SEEK_SET);
        }
    }
    long cardPositionBefore = 0;

    // A random state to run a step from: every register, bus and flag, the
    // pending transfers, the CMAR stack, some MM words; IR now and then one
    // of the I/O instructions, C now and then 0.
    void setRandomState() {
        MachineState& m = machine;
        for (unsigned n = 0; n < 8; ++n) m.R[n] = uint16_t(random());
        m.PC = uint16_t(random());
        const uint16_t irs[] = {0xEC00, 0xED01, 0xEC01, 0xED00, 0xEE00};
        m.IR = pick(4) == 0 ? irs[pick(5)] : uint16_t(random());
        m.FSR = uint16_t(random());
        m.LBUS = uint16_t(random());
        m.RBUS = uint16_t(random());
        m.ABUS = uint16_t(random());
        m.SBUS = uint16_t(random());
        m.IOBUS = uint16_t(random());
        m.MAR = uint16_t(pick(8) == 0 ? random() : pick(0x400));   // now and then outside MM
        m.C = pick(4) == 0 ? 0 : uint8_t(random());
        m.ZER = uint8_t(pick(2));
        m.NEG = uint8_t(pick(2));
        m.CRY = uint8_t(pick(2));
        m.OVR = uint8_t(pick(2));
        m.CZ = uint8_t(pick(2));
        m.T = uint8_t(pick(2));
        m.memState = MemState(pick(3));
        m.cmarStackDepth = int(pick(cmarStackLimit + 1));
        for (int k = 0; k < cmarStackLimit; ++k) m.cmarStack[k] = int32_t(pick(0x400));
        for (int k = 0; k < 8; ++k) m.MM[pick(memoryWords)] = uint16_t(random());
        m.stopRequest = false;
        m.CMAR = pick(16) == 0 ? int32_t(0x400 + pick(0xC00)) : int32_t(pick(memoryWords));
    }
};

// Words of three sorts: any 40 bits; words made of the plain cases, which
// the run loops take by their step kind; and words of those with one field
// set to any code.
TEST_F(EngineReferenceTest, NinePhasesAndEveryStepKindAgreeWithTheReference) {
    static MachineState before;
    static MachineState reference;
    writeCardData();
    const unsigned plainLbus[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15};
    const unsigned plainRbus[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 15};
    const unsigned plainSdst[] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 15};
    const unsigned plainAlu[] = {0, 1, 2, 3, 4, 7};
    const unsigned sequences[] = {15, 15, 3, 4, 8};
    const unsigned memoryControls[] = {3, 3, 0, 1};

    std::set<uint8_t> kindsTaken;
    int bySeq[16] = {};
    int branchesByCond[8] = {};
    int errorSteps = 0, haltSteps = 0, inputs = 0, outputs = 0, ioInstructions = 0, outsideCM = 0;
    for (int i = 0; i < 30000; ++i) {
        uint64_t word;
        const unsigned sort = pick(3);
        if (sort == 0) {
            word = random() & cmWordMask;
        } else {
            Micro f{.LSRC = plainLbus[pick(14)], .RSRC = plainRbus[pick(10)], .ALUF = plainAlu[pick(6)], .SHFT = 7,
                    .SDST = plainSdst[pick(10)], .MEMC = memoryControls[pick(4)], .SEQ = sequences[pick(5)],
                    .COND = pick(8), .SPEC = 15, .ADRS = pick(0x200)};
            if (sort == 2) {
                unsigned* fields[] = {&f.LSRC, &f.RSRC, &f.ALUF, &f.SHFT, &f.SDST, &f.MEMC, &f.SEQ, &f.SPEC};
                const unsigned widths[] = {16, 16, 8, 8, 16, 4, 16, 16};
                const unsigned which = pick(8);
                *fields[which] = pick(widths[which]);
            }
            word = encode(f);
        }
        setRandomState();
        setDevices();
        if (machine.CMAR < memoryWords) {
            storeCM(machine.CMAR, word);
            kindsTaken.insert(machine.stepKindCM[machine.CMAR]);
        } else {
            word = cmWordMask;
            ++outsideCM;
        }
        const unsigned seq = unsigned(microField(word, 20, 23));
        ++bySeq[seq];
        if (seq == 3 || seq == 4 || seq == 8) ++branchesByCond[microField(word, 24, 26)];
        inputs += machine.ioState == IoInput;
        outputs += machine.ioState == IoOutput;
        cardPositionBefore = machine.cardFileOpen ? std::ftell(machine.cardFile) : 0;
        std::memcpy(&before, &machine, sizeof machine);

        referenceStep();
        const std::string referenceOutput = output();
        const Devices referenceDevices = devicesNow(printerLength);
        std::memcpy(&reference, &machine, sizeof machine);
        errorSteps += referenceOutput.find("ERROR") != std::string::npos;
        haltSteps += reference.stopRequest && referenceOutput.empty();
        ioInstructions += microField(word, 27, 30) == 7 && microField(word, 4, 7) != 11;
        restoreDevices(before);
        std::memcpy(&machine, &before, sizeof machine);

        for (int path = 0; path < 2; ++path) {
            SCOPED_TRACE(std::string(path == 0 ? "nine phases" : "step kind") + ", step " + std::to_string(i));
            if (path == 0) {
                executePhases();
            } else {
                const uint64_t next = executeMicroinstructionAt(cmarAddress());
                ASSERT_EQ(next, uint64_t(uint32_t(machine.CMAR)));
            }
            const std::string pathOutput = output();
            const Devices pathDevices = devicesNow(printerLength);
            char wordText[16];
            std::snprintf(wordText, sizeof wordText, "%010llX", static_cast<unsigned long long>(word));
            ASSERT_EQ(machineDifferences(reference, machine), "")
                << "word " << wordText << " (reference first, then the engine)";
            ASSERT_EQ(pathOutput, referenceOutput) << "word " << wordText;
            ASSERT_TRUE(pathDevices == referenceDevices)
                << "word " << wordText << ": " << describe(pathDevices) << ", reference " << describe(referenceDevices);
            restoreDevices(before);
            std::memcpy(&machine, &before, sizeof machine);
        }
    }
    // What the random steps went through: every step kind of the run loops,
    // every SEQ, every COND of a branch, errors, halts and device work.
    for (int function = StepPlainAdd; function <= StepPlainPass; ++function)
        for (int sequence = 0; sequence < 5; ++sequence)
            for (bool fromMemory : {false, true})
                EXPECT_TRUE(kindsTaken.count(plainKind(uint8_t(function), PlainSequence(sequence), fromMemory)))
                    << function << ' ' << sequence << ' ' << fromMemory;
    EXPECT_TRUE(kindsTaken.count(StepPhases));
    for (int seq = 0; seq < 16; ++seq) EXPECT_GE(bySeq[seq], 100) << "SEQ " << seq;
    for (int cond = 0; cond < 8; ++cond) EXPECT_GE(branchesByCond[cond], 100) << "COND " << cond;
    EXPECT_GE(errorSteps, 1000);
    EXPECT_GE(haltSteps, 100);
    EXPECT_GE(inputs, 1000);
    EXPECT_GE(outputs, 1000);
    EXPECT_GE(ioInstructions, 500);
    EXPECT_GE(outsideCM, 500);
}

}  // namespace

namespace {

// Why the reference works from the raw word: a decoded copy that has gone
// wrong (here the place of an LBUS source) misleads the nine phases and the
// step kinds alike, so they still agree with each other; only the
// reference, which never looks at the decoded copy, shows the fault.
TEST_F(EngineTest, AFaultInTheDecodedCopyShowsOnlyAgainstTheReference) {
    static MachineState before;
    static MachineState byPhases;
    static MachineState byKind;
    machine.IR = 0x1234;
    machine.FSR = 0x000A;
    machine.CMAR = 0x040;
    storeCM(0x040, encode({.LSRC = 13, .SDST = 2}));   // R2 := IR
    machine.decodedCM[0x040].lbusPlace = placeOf(offsetof(MachineState, FSR));
    std::memcpy(&before, &machine, sizeof machine);

    executePhases();
    std::memcpy(&byPhases, &machine, sizeof machine);
    std::memcpy(&machine, &before, sizeof machine);
    executeMicroinstructionAt(cmarAddress());
    std::memcpy(&byKind, &machine, sizeof machine);
    EXPECT_EQ(machineDifferences(byPhases, byKind), "");
    EXPECT_EQ(byKind.R[2], 0x000A);   // the fault: FSR instead of IR

    std::memcpy(&machine, &before, sizeof machine);
    referenceStep();
    EXPECT_EQ(machine.R[2], 0x1234);
    EXPECT_EQ(machineDifferences(machine, byKind), "R[2] 1234 A\nLBUS 1234 A\nABUS 1234 A\nSBUS 1234 A\n");
}

}  // namespace
