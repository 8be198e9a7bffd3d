#include "asm/word_sources.h"

#include <vector>

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// The items of a source line: the text before its comment, the labels
// ("name:" at its start, maybe several) taken off, separators shown as one
// blank.
std::string itemsOf(std::string_view text) {
    size_t comment = text.find(';');
    if (comment != std::string_view::npos) text = text.substr(0, comment);
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && !isSeparator(text[i])) ++i;
        tokens.push_back(text.substr(start, i - start));
    }
    size_t first = 0;
    while (first < tokens.size()) {
        size_t colon = tokens[first].find(':');
        if (colon == std::string_view::npos) break;
        tokens[first] = tokens[first].substr(colon + 1);
        if (tokens[first].empty()) ++first;
    }
    std::string items;
    for (size_t k = first; k < tokens.size(); ++k) {
        if (!items.empty()) items += ' ';
        items += tokens[k];
    }
    return items;
}

// The text of every line of `source`, by line number from 1.
std::vector<std::string_view> linesOf(std::string_view source) {
    std::vector<std::string_view> lines{std::string_view()};
    size_t position = 0;
    while (position < source.size()) {
        size_t end = source.find('\n', position);
        if (end == std::string_view::npos) end = source.size();
        lines.push_back(source.substr(position, end - position));
        position = end + 1;
    }
    return lines;
}

}  // namespace

std::map<unsigned, WordSource> wordSources(std::string_view source, const AssemblyResult& result) {
    const std::vector<std::string_view> lines = linesOf(source);
    std::map<unsigned, WordSource> words;
    for (const PlacedLine& placed : result.placedLines) {
        const std::string items =
            placed.line > 0 && size_t(placed.line) < lines.size() ? itemsOf(lines[size_t(placed.line)]) : "";
        for (unsigned k = 0; k < placed.count; ++k) {
            WordSource& word = words[placed.address + k];
            word.line = placed.line;
            word.items = items;
        }
    }
    // result.labels is in name order, and so are each address's labels.
    for (const auto& [name, address] : result.labels) {
        auto found = words.find(address);
        if (found != words.end()) found->second.labels.push_back(name);
    }
    return words;
}
