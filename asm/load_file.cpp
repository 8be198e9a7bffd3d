#include "asm/load_file.h"

#include "asm/micro_syntax.h"
#include "console/hex.h"

namespace {

// The leading run of hexDigitSet characters of `line` from column `column`
// (counted from 0), at most `width` long, read as a right-aligned number.
// `found` tells whether the run holds at least one digit.
uint64_t leadingHexField(std::string_view line, size_t column, size_t width, bool& found) {
    uint64_t value = 0;
    found = false;
    for (size_t i = column; i < line.size() && i < column + width && hexDigitSet(line[i]); ++i) {
        char c = line[i];
        value = value * 16 + uint64_t(c <= '9' ? c - '0' : c - 'A' + 10);
        found = true;
    }
    return value;
}

}  // namespace

std::string memoryRangeText(bool isMM) { return isMM ? "MM (0000-03FF)" : "CM (000-3FF)"; }

std::string lineMessage(const std::string& fileName, int line, const std::string& problem) {
    return fileName + ":" + std::to_string(line) + ": " + problem;
}

std::string formatLoadFile(const MemoryImage& image) {
    std::string text = image.isMM ? "MM\r\n" : "CM\r\n";
    for (const auto& [address, word] : image.words) {
        if (image.isMM) {
            text += hexText(address, 4) + "  " + hexText(word, 4) + "\r\n";
        } else {
            text += hexText(address, 3) + "  " + hexText(word, 10) + "\r\n";
        }
    }
    return text;
}

bool readLoadFile(std::string_view bytes, const std::string& fileName, MemoryImage& image,
                  std::vector<std::string>& errors) {
    size_t end = bytes.find('\x1A');
    if (end != std::string_view::npos) bytes = bytes.substr(0, end);

    image.words.clear();
    bool ok = true;
    int lineNumber = 0;
    size_t position = 0;
    while (position < bytes.size() || lineNumber == 0) {
        size_t lineEnd = bytes.find('\n', position);
        std::string_view line = bytes.substr(position, lineEnd == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : lineEnd - position);
        position = lineEnd == std::string_view::npos ? bytes.size() : lineEnd + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++lineNumber;

        if (lineNumber == 1) {
            std::string_view head = line.substr(0, 2);
            if (head == "CM" || head == "MM") {
                image.isMM = head == "MM";
                continue;
            }
            errors.push_back(lineMessage(fileName, 1, "not a load file: the first line must begin with CM or MM"));
            return false;
        }

        size_t addressWidth = image.isMM ? 4 : 3;
        size_t dataColumn = image.isMM ? 6 : 5;
        size_t dataWidth = image.isMM ? 4 : 10;
        bool haveAddress = false;
        bool haveData = false;
        uint64_t address = leadingHexField(line, 0, addressWidth, haveAddress);
        uint64_t word = leadingHexField(line, dataColumn, dataWidth, haveData);
        if (!haveAddress || !haveData) continue;
        if (address > memoryLimit) {
            errors.push_back(lineMessage(fileName, lineNumber,
                                         "address " + hexText(address, int(addressWidth)) +
                                             " is outside " + memoryRangeText(image.isMM)));
            ok = false;
            continue;
        }
        image.words[unsigned(address)] = word;
    }
    return ok;
}
