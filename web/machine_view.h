// The data-path view's picture of the machine: every register, bus and flag
// in the console's text forms, the word in MIR field by field and as
// torix5-asm source, what that word did to the data path, the CMAR stack,
// the pending transfers, the devices, the break and trace points and the
// memories around CMAR, MAR and PC.
//
// The view only reads the machine. It is asked for a picture whenever the
// console waits for a line, and now and then during a long run; it costs a
// run nothing, and the run loops know nothing of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the microinstruction in MIR (the one that ran last) did, worked out
// from its fields with the engine's own decoding and from the state it left.
// Every name is the console's name of the register, bus or flag, or the
// torix5-asm name of the code; an empty name means "none".
struct StepPaths {
    bool ran = false;          // a microinstruction has run since the program started
    uint64_t word = 0;         // MIR
    // Where the word ran: -1 when the state does not tell. `addressFrom`
    // says how it is known: "next" (CMAR - 1: the word goes on to the next
    // address, or a branch that was not taken), "same" (an undefined SEQ
    // leaves CMAR), "stack" (the return address a call pushed), "search"
    // (the one CM address holding the word that could have led to CMAR).
    int address = -1;
    std::string addressFrom;
    std::string source;        // the word as torix5-asm source

    std::string lbus;          // R0-R7, PC, IOBUS, MM, IR, FSR, 0; "R(IR67)" when IR was reloaded
    std::string rbus;          // R0-R7, ADRS, CONST, 0; "R(IR45)" when IR was reloaded
    std::string alu;           // ADD SUB AND OR XOR PASS; ALUIR names the function it took from IR
    bool aluFromIr = false;    // ALUF 5
    std::string carryIn;       // "0", "1" or "CRY"
    std::string shift;         // SHL SHR ASL ASR SEXT SWAP NOSHIFT
    std::string sbus;          // R0-R7, PC, or empty (SBUS stored nowhere)
    std::string memory;        // READ or WRITE: the request this word made (MAR := LBUS)
    bool readTaken = false;    // LBUS took MM[MAR], completing the read before
    std::string special;       // SPEC's name, empty for none
    std::string io;            // LDIO (IOBUS := LBUS), INPUT or OUTPUT (I/O instruction started), BADIO
    std::string sequence;      // SEQ's name: NEXT JUMP CALL RETURN BRT BRF BRF0 DISP03 DISP45 DISP47
    std::string condition;     // COND's name for BRT, BRF and BRF0
    int conditionHeld = -1;    // 1 or 0 for a branch whose choice the new CMAR shows, else -1
    std::string choice;        // "next", "target", "restart", "return", "dispatch", "stay"
    int target = 0;            // the CMAR the word left
    std::vector<std::string> undefined;   // fields holding a code that error 1 reports
};

StepPaths describeLastStep();

// The whole picture as one JSON object (keys in the console's names, values
// in its hexadecimal forms).
std::string machineViewJson();

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
// For the page: the picture as a NUL-terminated string that stays valid
// until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* torix5_view_json();
#endif
