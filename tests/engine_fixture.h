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
#include "tests/micro_word.h"
#include "tests/session.h"


inline const std::string undefinedCodeReport = errorReport(1, " UNDEFINED MICRO INSTRUCTION CODE !");

// One step, executeMicroinstruction compiled once for all the engine tests.
void runOneStep();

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
        runOneStep();
    }
    void step(const Micro& fields) { step(encode(fields)); }

    std::string consoleText;
};

using EngineTest = EngineFixture<::testing::Test>;
using EngineFileTest = EngineFixture<ScratchDirTest>;
