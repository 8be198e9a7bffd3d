// Memory images and their load file form: a header line "CM" or "MM", then
// one record per address in rising order, every line ended by CR LF.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// CM and MM both hold the addresses 0-3FF.
constexpr unsigned memoryLimit = 0x3FF;

struct MemoryImage {
    bool isMM = false;                    // MM image (16-bit words) or CM image (40-bit words)
    std::map<unsigned, uint64_t> words;   // address -> word, addresses 0-3FF
};

// The memory an image is for and its address range, as the messages name it:
// "MM (0000-03FF)" or "CM (000-3FF)".
std::string memoryRangeText(bool isMM);

// A message about one line of a file: "file:line: problem".
std::string lineMessage(const std::string& fileName, int line, const std::string& problem);

// The load file text of an image: "CM" or "MM", then "AAA  WWWWWWWWWW" (CM) or
// "AAAA  WWWW" (MM) for each address the image holds, in rising order.
std::string formatLoadFile(const MemoryImage& image);

// Reads a load file by the simulator's loading rules: the header's first two
// characters, fixed record columns, the leading run of upper-case hex digits
// of each field, lines without such a run skipped, the last record for an
// address winning, Ctrl-Z ending the data. Returns false, with messages of the
// form "file:line: problem" added to `errors`, for a bad header or a record
// address outside 0-3FF.
bool readLoadFile(std::string_view bytes, const std::string& fileName, MemoryImage& image,
                  std::vector<std::string>& errors);
