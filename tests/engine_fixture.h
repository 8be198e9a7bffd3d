// Shared set-up of the engine tests: a machine in its initial state, console
// output captured in a string, and an encoder for microinstructions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console_io.h"
#include "console/initialize.h"
#include "machine/engine.h"
#include "machine/io_devices.h"
#include "machine/machine_state.h"
#include "tests/session.h"

// The ten fields of a microinstruction; the defaults form a word that does
// nothing but continue at CMAR + 1 (zero on both buses, OR without flags, no
// shift, no store, no memory request, no special function).
struct Micro {
    unsigned LSRC = 15, RSRC = 15, ALUF = 7, SHFT = 7, SDST = 15, MEMC = 3, SEQ = 15, COND = 0, SPEC = 15,
             ADRS = 0;
};

// The CM word with these fields (bit 0 is the most significant of 40).
inline uint64_t encode(const Micro& f) {
    return uint64_t(f.LSRC) << 36 | uint64_t(f.RSRC) << 32 | uint64_t(f.ALUF) << 29 | uint64_t(f.SHFT) << 26 |
           uint64_t(f.SDST) << 22 | uint64_t(f.MEMC) << 20 | uint64_t(f.SEQ) << 16 | uint64_t(f.COND) << 13 |
           uint64_t(f.SPEC) << 9 | uint64_t(f.ADRS);
}

// `f` with RSRC 11 and the 16-bit constant in the bits of COND, SPEC and ADRS.
inline Micro withConstant(Micro f, uint16_t constant) {
    f.RSRC = 11;
    f.COND = constant >> 13;
    f.SPEC = constant >> 9 & 0xF;
    f.ADRS = constant & 0x1FF;
    return f;
}

// The text of one error report, as the console shows it.
inline std::string errorText(int number, const std::string& message) {
    char head[16];
    std::snprintf(head, sizeof head, "\nERROR%3d", number);
    return head + message + "\n\n";
}
inline const std::string undefinedCodeReport = errorText(1, " UNDEFINED MICRO INSTRUCTION CODE !");

// A machine in its initial state with the console captured; `Base` gives the
// working directory (a fresh one for the tests of the device files).
template <class Base>
class EngineFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        consoleAttachStrings("", &consoleText);
        initRegisters();
        clearCM();
        clearMM();
        machine.stopRequest = false;
    }
    void TearDown() override {
        closeDeviceFiles();   // before a scratch directory goes
        consoleFlush();
        Base::TearDown();
    }

    // Everything written to the console since the last call.
    std::string output() {
        consoleFlush();
        std::string text = consoleText;
        consoleText.clear();
        return text;
    }

    // Stores `word` at CMAR and executes it as one step.
    void step(uint64_t word) {
        if (machine.CMAR < 0 || machine.CMAR >= memoryWords) {
            ADD_FAILURE() << "step at CMAR " << machine.CMAR << ", outside CM";
            return;
        }
        storeCM(machine.CMAR, word);
        executeMicroinstruction();
    }
    void step(const Micro& fields) { step(encode(fields)); }

    std::string consoleText;
};

using EngineTest = EngineFixture<::testing::Test>;
using EngineFileTest = EngineFixture<ScratchDirTest>;
