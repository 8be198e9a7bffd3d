#include "images/save.h"

#include <string>
#include <string_view>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/hex.h"
#include "console/memory_table.h"
#include "console/written_file.h"
#include "images/load_format.h"

namespace {

const char* const memoryPrompt = "   CM OR MM?";
const char* const fileNamePrompt = "   FILE NAME=?";
const char* const startPrompt = "   START ADRS ?";
const char* const endPrompt = "   END   ADRS ?";
const char* const saveFileText = "    SAVE FILE=";
const char* const startText = "  START=";
const char* const endText = " END=";
const char* const okPrompt = "    OK ?";

// Save files end every line, the last one included, with CR LF.
void writeFileLine(FILE* file, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fwrite(loadFileLineEnd.data(), 1, loadFileLineEnd.size(), file);
}

// "   CM OR MM?", then the answer character in upper case, echoed behind it.
char readMemoryLetter() {
    consoleWrite(memoryPrompt);
    return readEchoedAnswer();
}

// "    OK ?": Y and an empty answer confirm, N declines, anything else is read
// again without a new prompt. The end of the input declines, so that a
// session that breaks off never replaces a file; it echoes as an empty answer.
bool readSaveConfirmation() {
    char answer;
    bool confirmed;
    for (;;) {
        readAnswer(answer);
        if (consoleInputExhausted()) {
            answer = carriageReturn;
            confirmed = false;
            break;
        }
        answer = upperCase(answer);
        if (answer == 'Y' || answer == carriageReturn) {
            confirmed = true;
            break;
        }
        if (answer == 'N') {
            confirmed = false;
            break;
        }
    }
    consolePut(answer);
    consoleEndLine();
    return confirmed;
}

// Creates (or empties) the file and writes the image of the range into it.
// The file is created before the range and the letter are looked at, so a
// confirmed pass always leaves its file behind.
void writeImageFile(const std::string& name, char letter, unsigned start, unsigned end) {
    FILE* file = openNamedFile(name, "wb");
    if (file == nullptr) {
        reportError(ErrorIo);
        return;
    }
    if (start <= end) {
        if (letter == 'C') saveImage(file, cmMemory, start, end);
        if (letter == 'M') saveImage(file, mmMemory, start, end);
    }
    closeWrittenFile(file);   // error 17 when the image did not reach the disk whole
}

// One pass of the dialog, after the memory letter has been echoed.
void savePass(char letter) {
    consoleWrite("M");
    consoleEndLine();
    std::string name;
    if (!askFileName(fileNamePrompt, name)) return;
    consoleWrite(startPrompt);
    std::string startAnswer = readText(noBound);
    if (startAnswer.empty()) return;
    consoleWrite(endPrompt);
    std::string endAnswer = readText(noBound);
    if (endAnswer.empty()) return;
    unsigned start = parseHex4(startAnswer);
    unsigned end = parseHex4(endAnswer);

    consoleWrite(saveFileText);
    consoleWrite(name);
    consoleWrite(startText);
    consoleWrite(startAnswer);
    consoleWrite(endText);
    consoleWrite(endAnswer);
    consoleEndLine();
    consoleWrite(okPrompt);
    if (!readSaveConfirmation()) return;
    writeImageFile(name, letter, start, end);
}

}  // namespace

void saveImage(FILE* file, const MemoryEntry& memory, unsigned start, unsigned end) {
    if (!memory.checkAddress(int(start)) || !memory.checkAddress(int(end))) return;
    const bool isMM = memory.code == SelMM;
    writeFileLine(file, loadFileHeader(isMM));
    for (unsigned address = start; address <= end; ++address) {
        writeFileLine(file, loadRecordText(isMM, address, memoryWord(memory, int(address))));
    }
}

void saveCommand() {
    char letter = readMemoryLetter();
    while (letter != '.' && letter != carriageReturn) {
        savePass(letter);
        letter = readMemoryLetter();
    }
    consoleEndLine();
}
