#include "images/dump.h"

#include <string>
#include <string_view>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/file_command.h"
#include "console/hex.h"
#include "console/listing_forms.h"
#include "machine/machine_state.h"

namespace {

const char* const dumpPrompt = "  D?";
const char* const dumpHelp = " Please key in R)eg, B)us, C)m, M)m or \".\"(end)";
const char* const startPrompt = "    START ADRS ?";
const char* const endPrompt = "    END   ADRS ?";
const char* const savingToDisk = " SAVING TO DISK";
// Memory lines on the console stand five blanks in; in the listing file they do not.
const char* const consoleIndent = "     ";

void noteSavingToDisk() {
    if (listingFileOpen) {
        consoleWrite(savingToDisk);
        consoleEndLine();
    }
}

void writeListing(std::string_view header, std::string_view values) {
    noteSavingToDisk();
    listingWrite(header);
    listingEndLine();
    listingWrite(values);
    listingEndLine();
}

// Asks for the start and end address of a memory listing and reads each
// with `parse`. False when either answer is empty.
bool readRange(unsigned (*parse)(std::string_view), unsigned& start, unsigned& end) {
    consoleWrite(startPrompt);
    std::string answer = readText(noBound);
    if (answer.empty()) return false;
    start = parse(answer);
    consoleWrite(endPrompt);
    answer = readText(noBound);
    if (answer.empty()) return false;
    end = parse(answer);
    return true;
}

// One memory listing line: [indent] address ":" word.
void writeMemoryLine(const std::string& address, const std::string& word) {
    std::string line;
    if (!listingFileOpen) line = consoleIndent;
    line += address;
    line += ':';
    line += word;
    listingWrite(line);
    listingEndLine();
}

}  // namespace

void dumpRegisters() {
    char header[registerLineWidth];
    char values[registerLineWidth];
    putRegisterHeaderLine(header);
    putRegisterValueLine(values, machine);
    writeListing(std::string_view(header, registerLineWidth), std::string_view(values, registerLineWidth));
}

void dumpBuses() {
    char values[busValueLineWidth + 1];   // the writer puts a blank behind IOBUS first
    putBusValueLine(values, machine);
    writeListing(busHeaderLine, std::string_view(values, busValueLineWidth));
}

void dumpCM() {
    unsigned start = 0;
    unsigned end = 0;
    if (!readRange(parseHex3, start, end)) return;
    if (!checkCMAddress(int(start)) || !checkCMAddress(int(end))) return;
    noteSavingToDisk();
    for (unsigned address = start; address <= end; ++address) {
        writeMemoryLine(formatHex3(address), formatCMWord(machine.CM[address]));
    }
}

void dumpMM() {
    unsigned start = 0;
    unsigned end = 0;
    if (!readRange(parseHex4, start, end)) return;
    if (!checkMMAddress(int(start)) || !checkMMAddress(int(end))) return;
    noteSavingToDisk();
    for (unsigned address = start; address <= end; ++address) {
        writeMemoryLine(formatHex4(address), formatWord(machine.MM[address]));
    }
}

void dumpCommand() {
    char answer;
    for (;;) {
        consoleWrite(dumpPrompt);
        answer = readEchoedAnswer();
        if (answer == carriageReturn || answer == '.') break;
        switch (answer) {
        case 'R':
            consoleWrite("EG");
            consoleEndLine();
            dumpRegisters();
            break;
        case 'B':
            consoleWrite("US");
            consoleEndLine();
            dumpBuses();
            break;
        case 'C':
            consoleWrite("M");
            consoleEndLine();
            dumpCM();
            break;
        case 'M':
            consoleWrite("M");
            consoleEndLine();
            dumpMM();
            break;
        default:
            consoleWrite(dumpHelp);
            consoleEndLine();
            break;
        }
    }
    consoleEndLine();
}
