/*
 * Holds the listing destination that dumps and trace listings write to, and the F command that
 * switches it to a named file or back to the console.
 */
#include "console/file_command.h"

#include <string>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/written_file.h"

FILE* listingFile = nullptr;
bool listingFileOpen = false;

void closeListingFile() {
    if (!listingFileOpen) return;
    listingFileOpen = false;
    closeWrittenFile(listingFile);
}

void flushListingFile() {
    if (listingFileOpen) flushWrittenFile(listingFile);
}

void listingWriteLine(std::string_view text, bool toListingFile) {
    const std::string_view lineEnd = listingLineEnd(toListingFile);
    if (toListingFile) {
        std::fwrite(text.data(), 1, text.size(), listingFile);
        std::fwrite(lineEnd.data(), 1, lineEnd.size(), listingFile);
    } else {
        consoleWrite(text);
        consoleWrite(lineEnd);
    }
}

void fileCommand() {
    std::string name;
    if (!askFileName("   FILE NAME=?", name)) return;
    consoleWrite("   NEW OUTPUT FILE=");
    consoleWrite(name);
    consoleEndLine();
    consoleWrite("   OK ?");
    char confirm = readEchoedAnswer();
    consoleEndLine();
    // readEchoedAnswer upper-cases the answer, so y also confirms, and any other answer keeps the
    // current listing.
    if (confirm != 'Y') return;
    closeListingFile();
    // The old listing is closed first, so DISPLAY, or a file that fails to open, leaves the
    // console as the destination.
    if (name == "DISPLAY") return;
    listingFile = openNamedFile(name, "wb");
    if (listingFile == nullptr) {
        reportError(ErrorIo);
        return;
    }
    listingFileOpen = true;
}
