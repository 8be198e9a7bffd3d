// The card reader ("KOBU.CRD") and line printer ("KOBU.LPT").
#pragma once

// Runs the I/O instruction held in IR (special function 7).
void ioInstruction();
// Completes the device transfer started by the previous microinstruction.
void deviceTransfer();
// Closes each open device file (card reader first) and clears its flag.
void closeDeviceFiles();
// Writes out what the program has written to the printer file so far.
void flushPrinterFile();
