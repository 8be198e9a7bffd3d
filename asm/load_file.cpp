/*
 * Converts memory images to and from load file text. formatLoadFile writes the header, then one
 * record per held address in the map's rising order, each ending with loadFileLineEnd.
 * readLoadFile feeds the bytes one at a time to parseLoadFile, stores each record that is in range
 * and reports the others with file name and line.
 */
#include "asm/load_file.h"

#include <cstdio>

#include "asm/micro_syntax.h"
#include "images/load_format.h"

std::string memoryRangeText(bool isMM) { return isMM ? "MM (0000-03FF)" : "CM (000-3FF)"; }

std::string lineMessage(const std::string& fileName, int line, const std::string& problem) {
    return fileName + ":" + std::to_string(line) + ": " + problem;
}

std::string formatLoadFile(const MemoryImage& image) {
    std::string text(loadFileHeader(image.isMM));
    text += loadFileLineEnd;
    for (const auto& [address, word] : image.words) {
        text += loadRecordText(image.isMM, address, word);
        text += loadFileLineEnd;
    }
    return text;
}

bool readLoadFile(std::string_view bytes, const std::string& fileName, MemoryImage& image,
                  std::vector<std::string>& errors) {
    // The image is emptied first, so words from an earlier read never survive into this one.
    image.words.clear();
    bool ok = true;
    size_t position = 0;
    // Bytes are widened through unsigned char so that a byte above 7F is never mistaken for EOF,
    // which ends the input.
    auto nextByte = [&] { return position < bytes.size() ? int(static_cast<unsigned char>(bytes[position++])) : EOF; };
    const LoadHeader header = parseLoadFile(nextByte, [&](const LoadRecord& record) {
        // An out-of-range record is reported and skipped, but reading goes on, so every bad line
        // is named. The range text follows the record's own memory kind.
        if (record.address > memoryLimit) {
            const int digits = int(loadRecordLayout(record.isMM).addressDigits);
            errors.push_back(lineMessage(fileName, record.line,
                                         "address " + hexText(record.address, digits) + " is outside " +
                                             memoryRangeText(record.isMM)));
            ok = false;
            return;
        }
        image.words[record.address] = record.word;
    });
    if (header == LoadHeader::Missing) {
        errors.push_back(lineMessage(fileName, 1, "not a load file: the first line must begin with CM or MM"));
        return false;
    }
    image.isMM = header == LoadHeader::MM;
    return ok;
}
