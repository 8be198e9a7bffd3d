#include "images/dump.h"

#include <iterator>
#include <string>
#include <string_view>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/file_command.h"
#include "console/hex.h"
#include "console/memory_table.h"
#include "console/menu_dialog.h"
#include "console/register_table.h"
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

// Asks for the start and end address of a memory listing, each read as an
// address of `memory`. False when either answer is empty.
bool readRange(const MemoryEntry& memory, int& start, int& end) {
    consoleWrite(startPrompt);
    std::string answer = readText(noBound);
    if (answer.empty()) return false;
    start = parseMemoryAddress(memory, answer);
    consoleWrite(endPrompt);
    answer = readText(noBound);
    if (answer.empty()) return false;
    end = parseMemoryAddress(memory, answer);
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

// D's line pair of the registers or of the buses.
void dumpListingLine(ListingLine line) {
    char header[listingLineRoom];
    char values[listingLineRoom];
    const char* headerEnd = putListingHeaderLine(header, line);
    const char* valuesEnd = putListingValueLine(values, line, machine);
    writeListing(std::string_view(header, size_t(headerEnd - header)), std::string_view(values, size_t(valuesEnd - values)));
}

void dumpMemory(const MemoryEntry& memory) {
    int start = 0;
    int end = 0;
    if (!readRange(memory, start, end)) return;
    if (!memory.checkAddress(start) || !memory.checkAddress(end)) return;
    noteSavingToDisk();
    for (int address = start; address <= end; ++address) {
        writeMemoryLine(formatHexDigits(unsigned(address), memory.addressDigits),
                        formatHexDigits(memoryWord(memory, address), memory.wordDigits));
    }
}

}  // namespace

void dumpRegisters() { dumpListingLine(ListingLine::Registers); }
void dumpBuses() { dumpListingLine(ListingLine::Buses); }
void dumpCM() { dumpMemory(cmMemory); }
void dumpMM() { dumpMemory(mmMemory); }

void dumpCommand() {
    menuDialog(dumpPrompt, dumpChoices, std::size(dumpChoices), dumpHelp, MenuHelpLine::AfterAnswer);
}
