#include "images/load.h"

#include <string>
#include <string_view>

#include "console/console_io.h"
#include "console/errors.h"
#include "console/hex.h"
#include "machine/machine_state.h"

namespace {

const char* const fileNamePrompt = "  FILE NAME=?";
const char* const loadFileLine = "   LOAD FILE=";
const char* const okPrompt = "   OK ?";
const char* const loadedToCM = " LOADED TO CM";
const char* const loadedToMM = " LOADED TO MM";

constexpr int ctrlZ = 0x1A;

// Column layout of a record; columns count from 0 here.
struct RecordLayout {
    size_t addressDigits;
    size_t dataColumn;
    size_t dataDigits;
    size_t columnsUsed;   // nothing behind these columns is looked at
};
constexpr RecordLayout cmRecord{3, 5, 10, 16};
constexpr RecordLayout mmRecord{4, 6, 4, 11};

// The leading run of hexDigitSet characters of the field that starts at
// `column`, at most `digits` long; empty when the field does not start with one.
std::string_view leadingHexRun(std::string_view line, size_t column, size_t digits) {
    if (column >= line.size()) return {};
    std::string_view field = line.substr(column, digits);
    size_t length = 0;
    while (length < field.size() && hexDigitSet(field[length])) ++length;
    return field.substr(0, length);
}

// Reads the next line (LF ends it, one CR before the LF is dropped) and keeps
// at most `keep` of its bytes; the rest of the line is read and dropped.
// False when no line is left.
bool readLoadLine(LoadFile& in, std::string& line, size_t keep) {
    line.clear();
    if (in.dataEnded) return false;
    size_t length = 0;   // bytes of the line so far, kept or not
    int last = EOF;
    for (;;) {
        int c = std::getc(in.file);
        if (c == EOF) {
            if (std::ferror(in.file)) in.readFailed = true;
            in.dataEnded = true;
            return length > 0;   // a last line without LF still counts
        }
        if (c == ctrlZ) {
            in.dataEnded = true;
            return length > 0;   // the part before the Ctrl-Z is a line
        }
        if (c == '\n') {
            // One CR before the LF belongs to the line end; it was kept
            // only when the whole line fitted.
            if (last == '\r' && length <= keep) line.pop_back();
            return true;
        }
        if (length < keep) line.push_back(char(c));
        ++length;
        last = c;
    }
}

// Reads the records up to the end of the data. A line whose address or data
// field does not begin with a digit is outside the format and stores nothing.
// Returns false when the file could not be read.
template <typename StoreRecord>
bool loadRecords(LoadFile& in, const RecordLayout& layout, unsigned (*parseAddress)(std::string_view),
                 bool (*checkAddress)(int), StoreRecord store) {
    std::string line;
    while (readLoadLine(in, line, layout.columnsUsed)) {
        std::string_view addressField = leadingHexRun(line, 0, layout.addressDigits);
        std::string_view dataField = leadingHexRun(line, layout.dataColumn, layout.dataDigits);
        if (addressField.empty() || dataField.empty()) continue;
        int address = int(parseAddress(addressField));
        if (!checkAddress(address)) continue;
        store(address, dataField);
    }
    if (in.readFailed) {
        reportError(ErrorIo);
        return false;
    }
    return true;
}

}  // namespace

void loadCMImage(LoadFile& in) {
    bool read = loadRecords(in, cmRecord, parseHex3, checkCMAddress,
                            [](int address, std::string_view data) { storeCM(address, parseCMWord(data)); });
    if (!read) return;
    consoleWrite(loadedToCM);
    consoleEndLine();
}

void loadMMImage(LoadFile& in) {
    bool read = loadRecords(in, mmRecord, parseHex4, checkMMAddress,
                            [](int address, std::string_view data) { machine.MM[address] = parseWord(data); });
    if (!read) return;
    consoleWrite(loadedToMM);
    consoleEndLine();
}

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
    LoadFile in{file, false, false};
    std::string header;
    readLoadLine(in, header, 2);
    if (in.readFailed) {
        reportError(ErrorIo);   // a folder, or a file the system cannot read
    } else if (header == "CM") {
        loadCMImage(in);
    } else if (header == "MM") {
        loadMMImage(in);
    } else {
        reportError(ErrorLoadFileFormat);
    }
    std::fclose(file);
}
