#include "console/initialize.h"

#include <cstring>

#include "console/console_io.h"
#include "console/file_command.h"
#include "console/register_table.h"
#include "debug/break_points.h"
#include "debug/trace.h"
#include "machine/io_devices.h"
#include "machine/machine_state.h"

void initRegisters() {
    MachineState& m = machine;
    for (const RegisterEntry& e : registerTable) clearRegister(m, e);
    m.MIR = 0;
    m.fields = MicroFields{};
    m.microinstructionRan = false;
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
        // At the end of input readAnswer gives CR, which ends the dialog like an empty line, so
        // the loop cannot spin.
        readAnswer(answer);
        // The answer is upper-cased first, so r, c, m and a choose as their capitals do.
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
