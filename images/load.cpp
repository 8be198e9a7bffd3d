#include "images/load.h"

#include <cstdio>
#include <string>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/memory_table.h"
#include "images/load_format.h"

namespace {

const char* const fileNamePrompt = "  FILE NAME=?";
const char* const loadFileLine = "   LOAD FILE=";
const char* const okPrompt = "   OK ?";
const char* const loadedToCM = " LOADED TO CM";
const char* const loadedToMM = " LOADED TO MM";

}  // namespace

void loadCommand() {
    std::string name;
    if (!askFileName(fileNamePrompt, name)) return;
    consoleWrite(loadFileLine);
    consoleWrite(name);
    consoleEndLine();
    consoleWrite(okPrompt);
    if (!confirmYesNo()) return;

    FILE* file = openNamedFile(name, "rb");
    if (file == nullptr) {
        reportError(ErrorIo);
        return;
    }
    // Each record is stored as it is read; an address outside the memory is
    // reported (error 4 or 3) and the record skipped.
    const LoadHeader header = parseLoadFile([file] { return std::getc(file); }, [](const LoadRecord& record) {
        const MemoryEntry& memory = record.isMM ? mmMemory : cmMemory;
        if (memory.checkAddress(int(record.address))) storeMemoryWord(memory, int(record.address), record.word);
    });
    if (std::ferror(file)) {
        reportError(ErrorIo);   // a folder, or a file the system cannot read
    } else if (header == LoadHeader::Missing) {
        reportError(ErrorLoadFileFormat);
    } else {
        consoleWrite(header == LoadHeader::MM ? loadedToMM : loadedToCM);
        consoleEndLine();
    }
    std::fclose(file);
}
