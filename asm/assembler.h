// The microassembler: source text of a CM microprogram or an MM image in,
// memory image out.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asm/instruction_set.h"
#include "asm/load_file.h"

// A source line that placed words: its line number (from 1), the address of
// its first word and how many words it placed (one for a microinstruction,
// one per item of a main-memory line, one or two for an instruction). This is
// the assembler's record of where each word came from: the listing is made
// from it, and so is anything else that leads from an address back to its
// source line.
struct PlacedLine {
    int line;
    unsigned address;
    unsigned count;
};

struct AssemblyResult {
    MemoryImage image;
    std::vector<std::string> errors;   // "file:line: problem", in line order; empty on success
    // Filled on success only, for the listing: the word lines in source
    // order, and every label with its address, in name order.
    std::vector<PlacedLine> placedLines;
    std::vector<std::pair<std::string, unsigned>> labels;
    // The instruction set a microprogram source declares, or the one a
    // main-memory source is written in; none otherwise.
    std::shared_ptr<const InstructionSet> instructionSet;
};

// Reads a file a source names (the microprogram source of ".isa"): true with
// its bytes, or false when it cannot be read.
using SourceReader = std::function<bool(const std::string& path, std::string& bytes)>;

// The whole file from disk; false for a file that cannot be opened or read
// (a folder included).
bool readSourceFile(const std::string& path, std::string& bytes);

// The directives a source may use (in either case), and the item that sets
// no field.
inline constexpr const char* assemblerDirectives[] = {".cm", ".mm", ".org", ".isa", ".decode", ".regs", ".instr"};
inline constexpr const char* noOperationItem = "NOP";

// Assembles a whole source. A source is CM unless its first statement is
// ".mm". `fileName` names the source in the error messages, and the folder
// it lies in is where a file that ".isa" names is looked for; `reader`
// reads that file.
AssemblyResult assembleSource(std::string_view source, const std::string& fileName,
                              const SourceReader& reader = readSourceFile);

// The line that placed the word at `address`, or nullptr.
const PlacedLine* placedLineAt(const AssemblyResult& result, unsigned address);
