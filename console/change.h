// The C command: set registers, buses, flags and memory words by hand.
#pragma once

#include <cstdint>

void changeCommand();
void changeWordRegister(uint16_t& reg);
void changeCMAR();
void changeMAR();
void changeFSR();
void changeC();
void changeCM();
void changeMM();
void changeFlags();
void readFlagBit(uint8_t& flag);
