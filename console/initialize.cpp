#include "console/initialize.h"

#include <cstring>

#include "console/console_io.h"
#include "console/file_command.h"
#include "debug/break_points.h"
#include "debug/trace.h"
#include "machine/io_devices.h"
#include "machine/machine_state.h"

void initRegisters() {
    MachineState& m = machine;
    std::memset(m.R, 0, sizeof m.R);
    m.PC = m.IR = m.FSR = 0;
    m.LBUS = m.RBUS = m.ABUS = m.SBUS = m.IOBUS = 0;
    m.MAR = 0;
    m.CMAR = 0;
    m.C = 0;
    m.MIR = 0;
    // No microinstruction has run since: the decoded fields say so by being
    // all zero, which no decoded word is (the data-path view reads this).
    m.fields = MicroFields{};
    m.ZER = m.NEG = m.CRY = m.OVR = m.CZ = m.T = 0;
    clearMM();
    m.memState = MemIdle;
    m.ioState = IoIdle;
    m.cmarStackDepth = 0;
    closeListingFile();
    closeDeviceFiles();
    clearBreakPoints();
    clearTraceState();
}

void clearCM() {
    for (int a = 0; a < memoryWords; ++a) storeCM(a, 0);
}

void clearMM() { std::memset(machine.MM, 0, sizeof machine.MM); }

void initializeDialog() {
    for (;;) {
        consoleWrite("  I?");
        char answer;
        readAnswer(answer);
        answer = upperCase(answer);
        switch (answer) {
            case '.':
            case carriageReturn:
                consoleEndLine();
                return;
            case 'R':
                consoleWrite("REG\n");
                initRegisters();
                break;
            case 'C':
                consoleWrite("CM\n");
                clearCM();
                break;
            case 'M':
                consoleWrite("MM\n");
                clearMM();
                break;
            case 'A':
                consoleWrite("ALL\n");
                clearCM();
                clearMM();
                initRegisters();
                break;
            default:
                consoleWrite("Please key in R)eg,C)m,M)m,A)ll or \".\"(end)\n");
                break;
        }
    }
}
