#include <cstdio>
#include <cstring>

#include "console/console_io.h"
#include "console/file_command.h"
#include "console/register_table.h"
#include "debug/trace.h"
#include "machine/machine_state.h"

namespace {

// ---- the listing of a trace run -------------------------------------------
// The two upper-case hexadecimal digits of every byte value.
struct HexPairs {
    char digits[256][2];
};
constexpr HexPairs makeHexPairs() {
    constexpr char digit[] = "0123456789ABCDEF";
    HexPairs pairs{};
    for (int b = 0; b < 256; ++b) {
        pairs.digits[b][0] = digit[b >> 4];
        pairs.digits[b][1] = digit[b & 15];
    }
    return pairs;
}
constexpr HexPairs hexPairs = makeHexPairs();

// Where the digits of the value line stand in the pair of lines, by the
// form of their column; the blanks around them never change. Most columns
// are machine words of four digits; CMAR, C, the flags and FSR have forms of
// their own and stand at most once in a line.
struct WordField {
    uint16_t at;              // where its first digit stands
    const uint16_t* source;   // the machine word it shows
};
constexpr int absent = -1;

// The header line and the value line of the run's selection, with their line
// ends, ready to be copied out; only the digits change from step to step.
struct TraceRunLayout {
    char lines[2 * listingLineRoom];
    size_t size;
    WordField words[traceColumnLimit];
    int wordCount;
    int cmarAt, cAt, flagsAt, fsrAt;   // `absent` when not selected
    bool toListingFile;
};
TraceRunLayout layout;

// What goes to the listing file is collected here and written in big blocks.
constexpr size_t listingBlock = 1 << 20;
char listingBuffer[listingBlock];
size_t listingBuffered = 0;

void writeOutListingBuffer() {
    if (listingBuffered > 0) std::fwrite(listingBuffer, 1, listingBuffered, listingFile);
    listingBuffered = 0;
}

// Where a column's value goes in the layout; `at` is where its text begins.
void placeColumn(const RegisterEntry& entry, size_t at) {
    switch (entry.form) {
        case RegisterForm::CMAddress: layout.cmarAt = int(at); break;
        case RegisterForm::Byte: layout.cAt = int(at); break;
        case RegisterForm::Flags: layout.flagsAt = int(at); break;
        case RegisterForm::Status: layout.fsrAt = int(at) + 1; break;   // after its blank
        case RegisterForm::Word:
        case RegisterForm::MMAddress:
            layout.words[layout.wordCount++] = {uint16_t(at), &registerWord(machine, entry)};
            break;
    }
}

// The digits that putRegisterValue writes (a test holds the two
// together), put in place without touching the blanks.
inline void putWordDigits(char* out, uint16_t word) {
    std::memcpy(out, hexPairs.digits[word >> 8], 2);
    std::memcpy(out + 2, hexPairs.digits[word & 0xFF], 2);
}

inline void fillDigits() {
    const MachineState& m = machine;
    char* lines = layout.lines;
    const WordField* const words = layout.words;
    const int wordCount = layout.wordCount;   // read once: the digits written could be anything
    for (int i = 0; i < wordCount; ++i) putWordDigits(lines + words[i].at, *words[i].source);
    if (layout.cmarAt != absent) {
        const uint32_t cmar = uint32_t(m.CMAR);
        lines[layout.cmarAt] = hexPairs.digits[(cmar >> 8) & 0xF][1];
        std::memcpy(lines + layout.cmarAt + 1, hexPairs.digits[cmar & 0xFF], 2);
    }
    if (layout.cAt != absent) std::memcpy(lines + layout.cAt, hexPairs.digits[m.C], 2);
    if (layout.flagsAt != absent) putFlagDigits(lines + layout.flagsAt, m);
    if (layout.fsrAt != absent) lines[layout.fsrAt] = hexPairs.digits[m.FSR & 0xF][1];
}

}  // namespace

void listTraceLines() {
    printTraceHeader(listingFileOpen);
    printTraceValues();
}

void printTraceValues() {
    char line[listingLineRoom];
    char* out = line;
    TraceColumn columns[traceColumnLimit];
    const int count = selectedTraceColumns(columns);
    for (int i = 0; i < count; ++i) out = putRegisterValue(out, registerTable[columns[i]], machine);
    listingWriteLine(std::string_view(line, size_t(out - line)));
}

void beginTraceRunListing() {
    TraceColumn columns[traceColumnLimit];
    const int count = selectedTraceColumns(columns);
    layout.toListingFile = listingFileOpen;
    layout.wordCount = 0;
    layout.cmarAt = layout.cAt = layout.flagsAt = layout.fsrAt = absent;
    const std::string_view lineEnd = listingLineEnd(layout.toListingFile);
    char* out = layout.lines;
    for (int i = 0; i < count; ++i) out = putText(out, registerTable[columns[i]].header);
    out = putText(out, lineEnd);
    for (int i = 0; i < count; ++i) {
        const RegisterEntry& entry = registerTable[columns[i]];
        placeColumn(entry, size_t(out - layout.lines));
        out = putRegisterValue(out, entry, machine);
    }
    out = putText(out, lineEnd);
    layout.size = size_t(out - layout.lines);
    listingBuffered = 0;
}

void listTraceRunStep() {
    fillDigits();
    if (layout.toListingFile) {
        if (listingBlock - listingBuffered < layout.size) writeOutListingBuffer();
        std::memcpy(listingBuffer + listingBuffered, layout.lines, layout.size);
        listingBuffered += layout.size;
    } else {
        consoleWrite(std::string_view(layout.lines, layout.size));
    }
}

void endTraceRunListing() {
    if (layout.toListingFile) writeOutListingBuffer();
}
