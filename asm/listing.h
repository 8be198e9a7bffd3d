// The assembler's listing: every source line beside the address and the word
// it placed, then the labels with their addresses, so that a CMAR seen in a
// trace or at a break point leads back to its source line.
#pragma once

#include <string>
#include <string_view>

#include "asm/assembler.h"

// The listing of `source`, which assembled without errors into `result`.
// Lines end with LF; tabs in the source are expanded to 8-column stops.
std::string formatListing(std::string_view source, const AssemblyResult& result);
