// The card reader ("KOBU.CRD") and line printer ("KOBU.LPT"). An I/O
// instruction in IR names the device and opens its file on first use; the
// character moves in the transfer phase of the next microinstruction, in
// bits 8-15 of IOBUS.
#pragma once

#include <cstdint>

#include "machine/word_format.h"

// The devices' files, in the folder the program runs in.
constexpr char cardFileName[] = "KOBU.CRD";
constexpr char printerFileName[] = "KOBU.LPT";

// The only valid I/O instructions: operation code (IR bits 0-7) and device
// number (IR bits 8-15).
constexpr unsigned inputOpcode = 0xEC;
constexpr unsigned cardReaderDevice = 0x00;
constexpr unsigned outputOpcode = 0xED;
constexpr unsigned linePrinterDevice = 0x01;

// What an I/O instruction asks for.
enum class IoRequest : uint8_t {
    Input,                // EC00: a byte from the card reader
    Output,               // ED01: a byte to the line printer
    UndefinedDevice,      // EC or ED with another device: error 9
    UndefinedOperation,   // any other operation code: error 8
};

constexpr IoRequest ioRequestOf(uint16_t ir) {
    const unsigned opcode = wordField(ir, 0, 7);
    const unsigned device = wordField(ir, 8, 15);
    if (opcode == inputOpcode) return device == cardReaderDevice ? IoRequest::Input : IoRequest::UndefinedDevice;
    if (opcode == outputOpcode) return device == linePrinterDevice ? IoRequest::Output : IoRequest::UndefinedDevice;
    return IoRequest::UndefinedOperation;
}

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
