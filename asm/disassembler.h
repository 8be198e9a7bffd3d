// The disassembler: memory images back to source that assembles to the same
// words. Every 40-bit word has a source form; codes without a name are
// written raw ("SEQ=9").
#pragma once

#include <cstdint>
#include <map>
#include <string>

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
