// The C command: set registers, buses, flags and memory words by hand.
#pragma once

#include <cstdint>

struct MemoryEntry;
struct RegisterEntry;

void changeCommand();
// One register, bus or the flags, by the form its table entry gives.
void changeRegister(const RegisterEntry& entry);
void changeWordRegister(uint16_t& reg);
void changeCMAR();
void changeMAR();
void changeFSR();
void changeC();
void changeFlags();
void readFlagBit(uint8_t& flag);
// CM or MM, word after word from an address.
void changeMemory(const MemoryEntry& memory);
