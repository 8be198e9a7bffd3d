// The initial state of the machine and the I command that restores it.
#pragma once

void initRegisters();
void clearCM();
void clearMM();
void initializeDialog();
