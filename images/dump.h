// The D command: register, bus, CM and MM listings.
#pragma once

void dumpCommand();
void dumpRegisters();
void dumpBuses();
void dumpCM();
void dumpMM();
