// The two memories the console shows and changes, CM and MM, each described
// once: how many digits their addresses and words have, and how an address
// is checked. Change and Dump go through a memory by this description.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/errors.h"
#include "console/hex.h"
#include "console/selector.h"
#include "machine/machine_state.h"

struct MemoryEntry {
    SelectorCode code;           // SelCM or SelMM
    int addressDigits;           // of its addresses as shown and read
    int wordDigits;              // of its words as shown and read
    bool (*checkAddress)(int);   // true when in range; else the error is reported
};

constexpr MemoryEntry cmMemory{SelCM, 3, 10, checkCMAddress};
constexpr MemoryEntry mmMemory{SelMM, 4, 4, checkMMAddress};

// An answer read as an address of the memory (its last digits count).
inline int parseMemoryAddress(const MemoryEntry& memory, std::string_view answer) {
    return int(parseTrailingHex(answer, size_t(memory.addressDigits)));
}

inline uint64_t memoryWord(const MemoryEntry& memory, int address) {
    return memory.code == SelCM ? machine.CM[address] : machine.MM[address];
}

// CM words go through storeCM, which keeps the decoded copy in step.
inline void storeMemoryWord(const MemoryEntry& memory, int address, uint64_t word) {
    if (memory.code == SelCM) {
        storeCM(address, word);
    } else {
        machine.MM[address] = uint16_t(word);
    }
}
