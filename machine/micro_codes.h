// Field codes of a microinstruction that the engine names, and the report of
// an undefined code, which every phase shares.
#pragma once

#include <cstdint>

#include "console/errors.h"

// LSRC: LBUS source. 0-7 are R0-R7, 10 PC, 11 IOBUS, 13 IR, 14 FSR, 15 zero
// (lbusPlaceOf in machine_state.h).
constexpr uint8_t LsrcIrRegister = 8;    // register selected by IR bits 6-7
constexpr uint8_t LsrcIrPartner = 9;     // its pair partner
constexpr uint8_t LsrcMemory = 12;       // MM[MAR], while a read is pending

// RSRC: RBUS source. 0-7 are R0-R7 (rbusPlaceOf in machine_state.h); 12-14
// are undefined.
constexpr uint8_t RsrcIrRegister = 8;    // register selected by IR bits 4-5
constexpr uint8_t RsrcIrPartner = 9;
constexpr uint8_t RsrcAdrs = 10;         // ADRS, 0-1FF
constexpr uint8_t RsrcConstant = 11;     // MIR bits 24-39
constexpr uint8_t RsrcZero = 15;

// ALUF: ALU function (6 is undefined).
constexpr uint8_t AlufAdd = 0;
constexpr uint8_t AlufSub = 1;
constexpr uint8_t AlufAnd = 2;
constexpr uint8_t AlufOr = 3;
constexpr uint8_t AlufXor = 4;
constexpr uint8_t AlufFromIr = 5;        // the function named by IR bits 1-3
constexpr uint8_t AlufPass = 7;          // OR without flags

// SHFT: shifter function (6 is undefined).
constexpr uint8_t ShftLeft = 0;
constexpr uint8_t ShftRight = 1;
constexpr uint8_t ShftArithLeft = 2;
constexpr uint8_t ShftArithRight = 3;
constexpr uint8_t ShftSignExtend = 4;
constexpr uint8_t ShftSwapBytes = 5;
constexpr uint8_t ShftNone = 7;

// SDST: SBUS destination. 0-7 are R0-R7 (sbusPlaceOf in machine_state.h);
// 13-14 are undefined.
constexpr uint8_t SdstIr45Register = 8;
constexpr uint8_t SdstIr45Partner = 9;
constexpr uint8_t SdstIr67Register = 10;
constexpr uint8_t SdstIr67Partner = 11;
constexpr uint8_t SdstPC = 12;
constexpr uint8_t SdstNothing = 15;

// MEMC: memory control.
constexpr uint8_t MemcRead = 0;
constexpr uint8_t MemcWrite = 1;
constexpr uint8_t MemcUndefined = 2;
constexpr uint8_t MemcNothing = 3;

// SEQ: next-address control (9-14 are undefined).
constexpr uint8_t SeqJump = 0;
constexpr uint8_t SeqCall = 1;
constexpr uint8_t SeqReturn = 2;
constexpr uint8_t SeqBranchIfTrue = 3;    // true: page + ADRS, false: next
constexpr uint8_t SeqSkipIfTrue = 4;      // true: next, false: page + ADRS
constexpr uint8_t SeqDispatchOpcode = 5;  // on IR bits 0-3
constexpr uint8_t SeqDispatchIr45 = 6;    // on IR bits 4-5
constexpr uint8_t SeqDispatchIr47 = 7;    // on IR bits 4-7
constexpr uint8_t SeqRestartIfTrue = 8;   // true: 0, false: page + ADRS
constexpr uint8_t SeqNext = 15;

// COND: branch condition (6 is undefined).
constexpr uint8_t CondZER = 0;
constexpr uint8_t CondNEG = 1;
constexpr uint8_t CondCRY = 2;
constexpr uint8_t CondOVR = 3;
constexpr uint8_t CondT = 4;
constexpr uint8_t CondCounterZero = 5;
constexpr uint8_t CondUndefined = 6;
constexpr uint8_t CondAlways = 7;

// SPEC: special function.
constexpr uint8_t SpecDecrementC = 0;
constexpr uint8_t SpecLoadFsr = 1;
constexpr uint8_t SpecCarryFromCRY = 2;   // carry-in and fill CRY, borrow-in 1 - CRY
constexpr uint8_t SpecCarryOne = 3;       // carry-in, borrow-in and fill 1
constexpr uint8_t SpecLoadIR = 4;
constexpr uint8_t SpecLoadIOBUS = 5;
constexpr uint8_t SpecLoadC = 6;
constexpr uint8_t SpecIoInstruction = 7;
constexpr uint8_t SpecSetT = 8;
constexpr uint8_t SpecClearT = 9;
constexpr uint8_t SpecStepIr45 = 10;
constexpr uint8_t SpecStepIr67 = 11;
constexpr uint8_t SpecBackIr67 = 12;
constexpr uint8_t SpecHalt = 13;
constexpr uint8_t SpecHaltLamp = 14;
constexpr uint8_t SpecNothing = 15;

// Error 1: a field holds a code without meaning. Kept out of line so that the
// phases' fast paths stay small.
[[gnu::cold, gnu::noinline]] inline void reportUndefinedCode() { reportError(ErrorUndefinedCode); }
