// Memory images and their load file form (images/load_format.h, shared with
// the simulator's L and S commands).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine_state.h"

// CM and MM both hold the addresses 0-3FF.
constexpr unsigned memoryLimit = memoryWords - 1;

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

// Reads a load file by the simulator's own reader (parseLoadFile), so by the
// L command's rules. Returns false, with messages of the form
// "file:line: problem" added to `errors`, for a bad header or a record
// address outside 0-3FF.
bool readLoadFile(std::string_view bytes, const std::string& fileName, MemoryImage& image,
                  std::vector<std::string>& errors);
