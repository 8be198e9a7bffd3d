// The disassembler: memory images back to source that assembles to the same
// words. Every 40-bit word has a source form; codes without a name are
// written raw ("SEQ=9").
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "asm/instruction_set.h"
#include "asm/load_file.h"

// The items of one microinstruction standing at `address` (branch targets are
// page-relative, so the address matters). A jump, branch or dispatch target
// that `labels` names is written by that name, any other as a hex address.
std::string disassembleMicroWord(uint64_t word, unsigned address,
                                 const std::map<unsigned, std::string>& labels);

// A whole image as source: ".cm" or ".mm", an ".org" before each run of
// consecutive addresses, then the words. CM words that are jump, branch or
// dispatch targets get labels "Lxxx"; each CM line ends with a comment
// holding its address and word.
std::string disassembleImage(const MemoryImage& image);

// A main-memory image as a program in the instructions of `set`: ".mm", then
// ".isa isaPath" (the microprogram source, named as the program will name
// it), an ".org" before each run of consecutive addresses, one instruction a
// line, and the words that no instruction matches (or a two-word
// instruction whose second word is missing) as data words, up to eight a
// line. Each line ends with a comment holding its address and words. The
// words are read from the lowest address on (decodeMemory).
std::string disassembleProgram(const MemoryImage& image, const InstructionSet& set, const std::string& isaPath);
