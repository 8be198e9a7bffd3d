// Error reports by number and the CM and MM address checks.
#pragma once

void reportError(int number);
bool checkCMAddress(int address);   // 0-3FF, else error 4
bool checkMMAddress(int address);   // 0-3FF, else error 3
