#include "asm/listing.h"

#include <algorithm>
#include <map>
#include <vector>

#include "asm/micro_syntax.h"

// Layout of a line (CM; MM has a 4-digit address and a 4-digit word):
//
//   AAA  WWWWWWWWWW  LLLL  source text
//
// The address and word columns are those of a load file record, so the left
// part of a line that placed a word reads like the record the L command
// loads. A main-memory line with several words shows its first word beside
// the source and each further word on a line of its own below it.

namespace {

constexpr size_t lineNumberWidth = 6;

std::string expandTabs(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\t') {
            do out += ' '; while (out.size() % 8 != 0);
        } else {
            out += c;
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string rightAligned(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string formatListing(std::string_view source, const AssemblyResult& result) {
    const bool isMM = result.image.isMM;
    const int addressDigits = isMM ? 4 : 3;
    const int wordDigits = isMM ? 4 : 10;
    const size_t recordWidth = size_t(addressDigits + 2 + wordDigits);

    auto record = [&](unsigned address) {
        auto found = result.image.words.find(address);
        uint64_t word = found != result.image.words.end() ? found->second : 0;
        return hexText(address, addressDigits) + "  " + hexText(word, wordDigits);
    };

    std::map<int, const PlacedLine*> placedByLine;
    for (const PlacedLine& placed : result.placedLines) placedByLine[placed.line] = &placed;

    std::string header = isMM ? "ADDR  WORD" : "ADR  WORD";
    header.resize(recordWidth, ' ');
    std::string text = header + rightAligned("LINE", lineNumberWidth) + "  SOURCE\n";

    int line = 0;
    size_t position = 0;
    while (position < source.size()) {
        size_t lineEnd = source.find('\n', position);
        if (lineEnd == std::string_view::npos) lineEnd = source.size();
        std::string sourceText = expandTabs(source.substr(position, lineEnd - position));
        position = lineEnd + 1;
        ++line;

        auto placed = placedByLine.find(line);
        std::string left = placed != placedByLine.end() ? record(placed->second->address)
                                                        : std::string(recordWidth, ' ');
        std::string full = left + rightAligned(std::to_string(line), lineNumberWidth);
        if (!sourceText.empty()) full += "  " + sourceText;
        text += full + "\n";
        if (placed != placedByLine.end()) {
            for (unsigned k = 1; k < placed->second->count; ++k) {
                text += record(placed->second->address + k) + "\n";
            }
        }
    }

    std::vector<std::pair<unsigned, std::string>> labels;
    for (const auto& [name, address] : result.labels) labels.emplace_back(address, name);
    std::sort(labels.begin(), labels.end());
    text += "\nLABELS\n";
    for (const auto& [address, name] : labels) {
        text += hexText(address, addressDigits) + "  " + name + "\n";
    }
    return text;
}
