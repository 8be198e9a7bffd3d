#include <cstddef>
#include <cstdio>
#include <cstring>

#include "console/console_io.h"
#include "console/file_command.h"
#include "console/listing_forms.h"
#include "debug/trace.h"

namespace {

// A listing line to the listing destination, with its line end.
void writeListingLine(char* line, char* end) {
    if (listingFileOpen) {
        end = putText(end, "\r\n");
        std::fwrite(line, 1, size_t(end - line), listingFile);
    } else {
        *end++ = '\n';
        consoleWrite(std::string_view(line, size_t(end - line)));
    }
}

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

// The digits of a value in the value line, by the form of its column; the
// blanks around them never change.
enum class DigitForm : uint8_t { Word, Cmar, C, Flags, Fsr };

struct DigitField {
    uint16_t at;          // where its first digit stands in the pair of lines
    DigitForm form;
    const void* source;   // the machine field it shows
};

// The header line and the value line of the run's selection, with their line
// ends, ready to be copied out; only the digit fields change from step to step.
struct TraceRunLayout {
    char lines[2 * 128];
    size_t size;
    DigitField fields[traceColumnLimit];
    int fieldCount;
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

DigitField digitFieldOf(TraceColumn column, size_t at) {
    const MachineState& m = machine;
    switch (column) {
        case TraceColumn::CMAR: return {uint16_t(at), DigitForm::Cmar, &m.CMAR};
        case TraceColumn::MAR: return {uint16_t(at), DigitForm::Word, &m.MAR};
        case TraceColumn::C: return {uint16_t(at), DigitForm::C, &m.C};
        case TraceColumn::PC: return {uint16_t(at), DigitForm::Word, &m.PC};
        case TraceColumn::IR: return {uint16_t(at), DigitForm::Word, &m.IR};
        case TraceColumn::FLAG: return {uint16_t(at), DigitForm::Flags, &m.ZER};
        case TraceColumn::FSR: return {uint16_t(at + 1), DigitForm::Fsr, &m.FSR};   // after its blank
        case TraceColumn::LBUS: return {uint16_t(at), DigitForm::Word, &m.LBUS};
        case TraceColumn::RBUS: return {uint16_t(at), DigitForm::Word, &m.RBUS};
        case TraceColumn::ABUS: return {uint16_t(at), DigitForm::Word, &m.ABUS};
        case TraceColumn::SBUS: return {uint16_t(at), DigitForm::Word, &m.SBUS};
        case TraceColumn::IOBUS: return {uint16_t(at), DigitForm::Word, &m.IOBUS};
        default: return {uint16_t(at), DigitForm::Word, &m.R[int(column) - int(TraceColumn::R0)]};
    }
}

// The same digits as putTraceColumnValue writes (a test holds the two
// together), put in place without touching the blanks.
inline void fillDigits(char* lines, const DigitField& field) {
    char* out = lines + field.at;
    switch (field.form) {
        case DigitForm::Word: {
            const uint16_t word = *static_cast<const uint16_t*>(field.source);
            std::memcpy(out, hexPairs.digits[word >> 8], 2);
            std::memcpy(out + 2, hexPairs.digits[word & 0xFF], 2);
            break;
        }
        case DigitForm::Cmar: {
            const uint32_t cmar = uint32_t(*static_cast<const int32_t*>(field.source));
            out[0] = hexPairs.digits[(cmar >> 8) & 0xF][1];
            std::memcpy(out + 1, hexPairs.digits[cmar & 0xFF], 2);
            break;
        }
        case DigitForm::C:
            std::memcpy(out, hexPairs.digits[*static_cast<const uint8_t*>(field.source)], 2);
            break;
        case DigitForm::Flags: {
            // ZER, NEG, CRY, OVR, CZ, T: six bytes side by side in the machine state.
            const uint8_t* flag = static_cast<const uint8_t*>(field.source);
            for (int i = 0; i < 6; ++i) out[i] = flag[i] ? '1' : '0';
            break;
        }
        case DigitForm::Fsr:
            out[0] = hexPairs.digits[*static_cast<const uint16_t*>(field.source) & 0xF][1];
            break;
    }
}

}  // namespace

void listTraceLines() {
    printTraceHeader(listingFileOpen);
    printTraceValues();
}

void printTraceValues() {
    // Every value text is as wide as its header text: 99 characters at most.
    char line[128];
    char* out = line;
    TraceColumn columns[traceColumnLimit];
    const int count = selectedTraceColumns(columns);
    for (int i = 0; i < count; ++i) out = putTraceColumnValue(out, columns[i]);
    writeListingLine(line, out);
}

void beginTraceRunListing() {
    static_assert(offsetof(MachineState, T) - offsetof(MachineState, ZER) == 5, "the flags stand side by side");
    TraceColumn columns[traceColumnLimit];
    const int count = selectedTraceColumns(columns);
    layout.toListingFile = listingFileOpen;
    const std::string_view lineEnd = layout.toListingFile ? "\r\n" : "\n";
    char* out = layout.lines;
    for (int i = 0; i < count; ++i) out = putTraceColumnHeader(out, columns[i]);
    out = putText(out, lineEnd);
    for (int i = 0; i < count; ++i) {
        layout.fields[i] = digitFieldOf(columns[i], size_t(out - layout.lines));
        out = putTraceColumnValue(out, columns[i]);
    }
    out = putText(out, lineEnd);
    layout.fieldCount = count;
    layout.size = size_t(out - layout.lines);
    listingBuffered = 0;
}

void listTraceRunStep() {
    for (int i = 0; i < layout.fieldCount; ++i) fillDigits(layout.lines, layout.fields[i]);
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
