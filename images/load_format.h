// The load file: what the L command reads, the S command writes, and
// torix5-asm writes and disassembles. A header line "CM" or "MM", then one
// record a line: "AAA  WWWWWWWWWW" (CM) or "AAAA  WWWW" (MM), the address,
// two blanks and the word in upper-case hexadecimal. A written file ends
// every line, the last one included, with CR LF.
//
// A file is read as the L command reads it:
// - LF ends a line (a CR before it ends the fields as the line end would);
//   a Ctrl-Z byte (1A) ends the data wherever it stands, the part of its
//   line before it still counting as a line;
// - only the first two characters of the header line count;
// - of a record, the leading run of hexDigitSet characters of the address
//   field (columns 0-2, MM 0-3) and of the data field (from column 5, MM 6,
//   as many as a word has digits) count, each read as a right-aligned
//   number; a line where either field has none is skipped;
// - the records are taken in file order, so the last one for an address wins.
// Header-only, so that torix5-asm shares it without the simulator's library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/hex.h"

// The columns of a record; columns count from 0.
struct LoadRecordLayout {
    size_t addressDigits;
    size_t dataColumn;
    size_t dataDigits;
};
constexpr LoadRecordLayout cmRecordLayout{3, 5, 10};
constexpr LoadRecordLayout mmRecordLayout{4, 6, 4};
constexpr const LoadRecordLayout& loadRecordLayout(bool isMM) { return isMM ? mmRecordLayout : cmRecordLayout; }

constexpr std::string_view loadFileHeader(bool isMM) { return isMM ? "MM" : "CM"; }
constexpr std::string_view loadFileLineEnd = "\r\n";

// A record line, without its line end.
inline std::string loadRecordText(bool isMM, unsigned address, uint64_t word) {
    const LoadRecordLayout& layout = loadRecordLayout(isMM);
    std::string text(layout.dataColumn + layout.dataDigits, ' ');
    writeHexDigits(text.data(), address, int(layout.addressDigits));
    writeHexDigits(text.data() + layout.dataColumn, word, int(layout.dataDigits));
    return text;
}

enum class LoadHeader : uint8_t { CM, MM, Missing };

// One record as read. The address is as read, 3 or 4 digits: whether it
// lies within the memory is the reader's caller's to check.
struct LoadRecord {
    bool isMM;
    unsigned address;
    uint64_t word;
    int line;   // its line number; the header is line 1
};

namespace load_format_detail {

// The leading run of hexDigitSet characters of the field of `line` that
// starts at `column`, at most `digits` long, as a number; false when the
// field does not start with a digit.
inline bool leadingHexField(std::string_view line, size_t column, size_t digits, uint64_t& value) {
    value = 0;
    size_t length = 0;
    for (size_t i = column; i < line.size() && length < digits && hexDigitSet(line[i]); ++i, ++length) {
        const char c = line[i];
        value = value * 16 + uint64_t(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return length > 0;
}

// The next line of the data into `line`, of which at most `keep` bytes are
// kept (nothing behind them is looked at). False when no line is left.
template <typename NextByte>
bool readLine(NextByte& nextByte, bool& dataEnded, std::string& line, size_t keep) {
    line.clear();
    if (dataEnded) return false;
    size_t length = 0;   // bytes of the line so far, kept or not
    for (;;) {
        const int c = nextByte();
        if (c == EOF || c == 0x1A) {
            dataEnded = true;
            return length > 0;   // a last line without LF still counts
        }
        if (c == '\n') return true;
        if (length < keep) line.push_back(char(c));
        ++length;
    }
}

}  // namespace load_format_detail

// Reads a load file from `nextByte`, which gives the next byte of the file
// or EOF at its end: its header, and behind a header each record in file
// order, given to `record` (a LoadRecord) as it is read. Gives what the
// header says; nothing is read behind a missing one.
template <typename NextByte, typename Record>
LoadHeader parseLoadFile(NextByte nextByte, Record record) {
    using namespace load_format_detail;
    bool dataEnded = false;
    std::string line;
    readLine(nextByte, dataEnded, line, 2);
    if (line != loadFileHeader(false) && line != loadFileHeader(true)) return LoadHeader::Missing;
    const bool isMM = line == loadFileHeader(true);
    const LoadRecordLayout& layout = loadRecordLayout(isMM);
    int lineNumber = 1;
    while (readLine(nextByte, dataEnded, line, layout.dataColumn + layout.dataDigits)) {
        ++lineNumber;
        uint64_t address = 0;
        uint64_t word = 0;
        if (!leadingHexField(line, 0, layout.addressDigits, address)) continue;
        if (!leadingHexField(line, layout.dataColumn, layout.dataDigits, word)) continue;
        record(LoadRecord{isMM, unsigned(address), word, lineNumber});
    }
    return isMM ? LoadHeader::MM : LoadHeader::CM;
}
