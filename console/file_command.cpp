#include "console/file_command.h"

#include <string>

#include "console/console_io.h"
#include "console/errors.h"

FILE* listingFile = nullptr;
bool listingFileOpen = false;

namespace {

// Opens a file for writing, emptying it; a name holding a NUL byte names no file.
FILE* createListingFile(const std::string& name) {
    if (name.find('\0') != std::string::npos) return nullptr;
    return std::fopen(name.c_str(), "wb");
}

}  // namespace

void closeListingFile() {
    if (listingFileOpen) {
        bool failed = std::ferror(listingFile) != 0;
        failed = std::fclose(listingFile) != 0 || failed;
        listingFile = nullptr;
        listingFileOpen = false;
        if (failed) reportError(17);
    }
}

void flushListingFile() {
    if (!listingFileOpen) return;
    std::fflush(listingFile);
    if (std::ferror(listingFile)) {
        std::clearerr(listingFile);   // reported once; later writes are judged by themselves
        reportError(17);
    }
}

void listingWrite(std::string_view text) {
    if (listingFileOpen) {
        std::fwrite(text.data(), 1, text.size(), listingFile);
    } else {
        consoleWrite(text);
    }
}

void listingEndLine() {
    if (listingFileOpen) {
        std::fwrite("\r\n", 1, 2, listingFile);
    } else {
        consoleEndLine();
    }
}

void fileCommand() {
    consoleWrite("   FILE NAME=?");
    std::string answer = readText(noBound);
    if (answer.empty()) return;
    std::string name = cutFileName(answer);
    consoleWrite("   NEW OUTPUT FILE=");
    consoleWrite(name);
    consoleEndLine();
    consoleWrite("   OK ?");
    char confirm = readEchoedAnswer();
    consoleEndLine();
    if (confirm != 'Y') return;
    closeListingFile();
    if (name == "DISPLAY") return;
    listingFile = createListingFile(name);
    if (listingFile == nullptr) {
        reportError(17);
        return;
    }
    listingFileOpen = true;
}
