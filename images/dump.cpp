#include "images/dump.h"

#include <iterator>
#include <string>
#include <string_view>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/file_command.h"
#include "console/hex.h"
#include "console/listing_forms.h"
#include "console/menu_dialog.h"
#include "machine/machine_state.h"

namespace {

const char* const dumpPrompt = "  D?";
const char* const dumpHelp = " Please key in R)eg, B)us, C)m, M)m or \".\"(end)";
const char* const startPrompt = "    START ADRS ?";
const char* const endPrompt = "    END   ADRS ?";
const char* const savingToDisk = " SAVING TO DISK";
// Memory lines on the console stand five blanks in; in the listing file they do not.
const char* const consoleIndent = "     ";

const MenuChoice dumpChoices[] = {
    {'R', "EG", dumpRegisters},
    {'B', "US", dumpBuses},
    {'C', "M", dumpCM},
    {'M', "M", dumpMM},
};

void noteSavingToDisk() {
    if (listingFileOpen) {
        consoleWrite(savingToDisk);
        consoleEndLine();
    }
}

void writeListing(std::string_view header, std::string_view values) {
    noteSavingToDisk();
    listingWriteLine(header);
    listingWriteLine(values);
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
    listingWriteLine(line);
}

}  // namespace

// The line buffers have room for any line of the listing forms; each line
// ends where its writer says.
void dumpRegisters() {
    char header[listingLineRoom];
    char values[listingLineRoom];
    const char* headerEnd = putRegisterHeaderLine(header);
    const char* valuesEnd = putRegisterValueLine(values, machine);
    writeListing(std::string_view(header, size_t(headerEnd - header)), std::string_view(values, size_t(valuesEnd - values)));
}

void dumpBuses() {
    char header[listingLineRoom];
    char values[listingLineRoom];
    const char* headerEnd = putBusHeaderLine(header);
    const char* valuesEnd = putBusValueLine(values, machine);
    writeListing(std::string_view(header, size_t(headerEnd - header)), std::string_view(values, size_t(valuesEnd - values)));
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
    menuDialog(dumpPrompt, dumpChoices, std::size(dumpChoices), dumpHelp, MenuHelpLine::AfterAnswer);
}
