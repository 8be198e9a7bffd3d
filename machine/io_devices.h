// The card reader ("KOBU.CRD") and line printer ("KOBU.LPT"). An I/O
// instruction in IR names the device and opens its file on first use; the
// character moves in the transfer phase of the next microinstruction, in
// bits 8-15 of IOBUS.
#pragma once

// Runs the I/O instruction held in IR (special function 7): EC00 starts an
// input from the card reader, ED01 an output to the line printer.
void ioInstruction();
// Completes the device transfer started by the previous microinstruction
// and sets ioState back to IoIdle.
void deviceTransfer();
// Closes each open device file (card reader first) and clears its flag.
void closeDeviceFiles();
// Writes out what the program has written to the printer file so far.
void flushPrinterFile();
