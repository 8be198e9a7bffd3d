#include "console/command_loop.h"

#include <string>
#include <string_view>

#include "console/change.h"
#include "console/console_io.h"
#include "console/file_command.h"
#include "console/initialize.h"
#include "debug/break_points.h"
#include "debug/run.h"
#include "debug/trace.h"
#include "images/dump.h"
#include "images/load.h"
#include "images/save.h"
#include "machine/io_devices.h"
#include "machine/machine_state.h"

namespace {

struct Command {
    char letter;
    const char* echo;
    void (*handler)();
};

// The commands of the ">>" prompt: letter, echo line, handler.
const Command commands[] = {
    {'B', "BREAK POINT", breakPointDialog},
    {'C', "CHANGE ", changeCommand},
    {'D', "DUMP", dumpCommand},
    {'F', "FILE ", fileCommand},
    {'I', "INITIALIZE", initializeDialog},
    {'L', "LOAD", loadCommand},
    {'M', "MENU", showMenu},
    {'R', "RUN", runCommand},
    {'S', "SAVE", saveCommand},
    {'T', "TRACE", traceCommand},
};

const char* const menuLines[] = {
    "  COMMAND MENU FOR THE TORIX-5 SIMULATOR",
    "",
    "COMMAND             FUNCTION                        SUB COMMAND",
    "",
    " B)reak      set or reset some break-points      SET,RESET,DISPLAY,.,<CR>",
    " C)hange     change memory or register valu      CM,MM,CMAR,R0,\xA5\xA5\xA5",
    " D)ump       dump memory or register valu        REG,BUS,CM,MM,.,<CR>",
    " E)nd or \".\" end simulator and return to OS",
    " I)nitialize initialize system                   REG,CM,MM,ALL,.,<CR> ",
    " L)oad       load program or data to MM or CM    ",
    " M)enu       command menu",
    " R)un        simulator normal run",
    " F)ile       set output file for dump or trace",
    " S)ave       save MM or CM                       CM,MM,.,<CR>",
    " T)race      simulator trace run                 SET,RESET,DISPLAY,.,<CR>",
    "",
};

// Files written by a finished command are on disk while ">>" shows.
void flushFilesAfterCommand() {
    flushPrinterFile();
    flushListingFile();
}

void shutDown() {
    consoleWrite("   TORIX-5 TERMINATED \n");
    consoleFlush();
    closeDeviceFiles();
    closeListingFile();
}

}  // namespace

// The three dots of the Change line are bytes A5, half-width middle dots in
// the code page of the console the menu was made for. A terminal that shows
// UTF-8 gets the same character, U+FF65, in that form; a file or a pipe gets
// the bytes as they are.
constexpr char menuDot = '\xA5';
constexpr std::string_view menuDotUtf8 = "\xEF\xBD\xA5";

void showMenu() {
    const bool dotsInUtf8 = consoleTerminalIsUtf8 && consoleOutputIsTerminal();
    for (const char* line : menuLines) {
        std::string_view text = line;
        std::string converted;
        if (dotsInUtf8) {
            for (char c : text) {
                if (c == menuDot) {
                    converted += menuDotUtf8;
                } else {
                    converted += c;
                }
            }
            text = converted;
        }
        consoleWrite(text);
        consoleEndLine();
    }
}

void showCommandHelp() {
    consoleWrite(" Please key in\n");
    consoleWrite("  B)reak,C)hange,D)ump,E)nd,F)ileset,I)nitialize,L)oad,M)enu,R)un,S)ave,T)race.\n");
}

void commandLoop() {
    machine.cardFileOpen = false;
    machine.printerFileOpen = false;
    listingFileOpen = false;
    consoleWrite("\n\n   *** TORIX-5 SIMULATOR for Win32 (Ver. 1.0) ***\n");
    initRegisters();
    clearCM();
    clearMM();
    for (;;) {
        consoleWrite(">>");
        char answer;
        readAnswer(answer);
        if (consoleInputExhausted()) answer = 'E';   // end of input ends as E does
        answer = upperCase(answer);
        if (answer == 'E') {
            consoleWrite("END\n");
            break;
        }
        if (answer == '.') {
            consoleWrite("\bEND\n");
            break;
        }
        if (answer == carriageReturn) continue;
        const Command* command = nullptr;
        for (const Command& c : commands) {
            if (c.letter == answer) command = &c;
        }
        if (command == nullptr) {
            showCommandHelp();
            continue;
        }
        consoleWrite(command->echo);
        consoleEndLine();
        command->handler();
        flushFilesAfterCommand();
    }
    shutDown();
}
