// The codes of each field of a microinstruction: their names, which of them
// are defined, and the constants the engine names them by. The engine, the
// microassembler, the disassembler and the data-path view all take the codes
// from here; the layout of the word is word_format.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/errors.h"
#include "machine/word_format.h"

// ---- names ----
// A code's name as torix5-asm writes it and the data-path view shows it.
// SEQ, ALUF, SHFT, MEMC and SPEC names are items by themselves ("ADD",
// "JUMP"); LSRC, RSRC and SDST names are the operands of "L=", "R=" and
// "S="; COND names are the condition operands of the branch items. RSRC 10
// and 11 are defined but have no name: they are written "R=#" and "R=##".
// An undefined code has no name; a step that uses it reports error 1.
struct CodeName {
    const char* name;      // nullptr: none
    bool defined = true;
};
constexpr CodeName undefinedCode{nullptr, false};

// Each table is indexed by the code and has one entry for every code its
// field can hold.
inline constexpr CodeName lsrcNames[] = {
    {"R0"}, {"R1"}, {"R2"}, {"R3"}, {"R4"}, {"R5"}, {"R6"}, {"R7"},
    {"R(IR67)"}, {"R(IR67+1)"}, {"PC"}, {"IOBUS"}, {"MM"}, {"IR"}, {"FSR"}, {"0"},
};
inline constexpr CodeName rsrcNames[] = {
    {"R0"}, {"R1"}, {"R2"}, {"R3"}, {"R4"}, {"R5"}, {"R6"}, {"R7"},
    {"R(IR45)"}, {"R(IR45+1)"}, {nullptr}, {nullptr}, undefinedCode, undefinedCode, undefinedCode, {"0"},
};
inline constexpr CodeName alufNames[] = {
    {"ADD"}, {"SUB"}, {"AND"}, {"OR"}, {"XOR"}, {"ALUIR"}, undefinedCode, {"PASS"},
};
inline constexpr CodeName shftNames[] = {
    {"SHL"}, {"SHR"}, {"ASL"}, {"ASR"}, {"SEXT"}, {"SWAP"}, undefinedCode, {"NOSHIFT"},
};
inline constexpr CodeName sdstNames[] = {
    {"R0"}, {"R1"}, {"R2"}, {"R3"}, {"R4"}, {"R5"}, {"R6"}, {"R7"},
    {"R(IR45)"}, {"R(IR45+1)"}, {"R(IR67)"}, {"R(IR67+1)"}, {"PC"}, undefinedCode, undefinedCode, {"NONE"},
};
inline constexpr CodeName memcNames[] = {{"READ"}, {"WRITE"}, undefinedCode, {"NOMEM"}};
inline constexpr CodeName seqNames[] = {
    {"JUMP"}, {"CALL"}, {"RETURN"}, {"BRT"}, {"BRF"}, {"DISP03"}, {"DISP45"}, {"DISP47"},
    {"BRF0"}, undefinedCode, undefinedCode, undefinedCode, undefinedCode, undefinedCode, undefinedCode, {"NEXT"},
};
inline constexpr CodeName condNames[] = {
    {"ZER"}, {"NEG"}, {"CRY"}, {"OVR"}, {"T"}, {"C0"}, undefinedCode, {"ALWAYS"},
};
inline constexpr CodeName specNames[] = {
    {"DECC"}, {"LDFSR"}, {"CRYIN"}, {"ONEIN"}, {"LDIR"}, {"LDIO"}, {"LDC"}, {"IOEXEC"},
    {"SETT"}, {"CLRT"}, {"INC45"}, {"INC67"}, {"DEC67"}, {"HALT"}, {"OVHALT"}, {"NOSPEC"},
};

struct CodeNames {
    const CodeName* codes;
    unsigned count;   // 0 for ADRS, whose codes are addresses and constants
};

template <unsigned count>
constexpr CodeNames codeNames(const CodeName (&codes)[count]) {
    return {codes, count};
}

constexpr CodeNames codeNamesOf(FieldId f) {
    switch (f) {
        case FieldId::LSRC: return codeNames(lsrcNames);
        case FieldId::RSRC: return codeNames(rsrcNames);
        case FieldId::ALUF: return codeNames(alufNames);
        case FieldId::SHFT: return codeNames(shftNames);
        case FieldId::SDST: return codeNames(sdstNames);
        case FieldId::MEMC: return codeNames(memcNames);
        case FieldId::SEQ: return codeNames(seqNames);
        case FieldId::COND: return codeNames(condNames);
        case FieldId::SPEC: return codeNames(specNames);
        case FieldId::ADRS: break;
    }
    return {nullptr, 0};
}

// Every field but ADRS has an entry for each of its codes.
static_assert([] {
    for (int i = 0; i < fieldCount; ++i) {
        const FieldId f = FieldId(i);
        const unsigned count = f == FieldId::ADRS ? 0 : fieldMaxCode(f) + 1;
        if (codeNamesOf(f).count != count) return false;
    }
    return true;
}());

// The name of a code, or nullptr when it has none.
constexpr const char* codeName(FieldId f, unsigned code) {
    const CodeNames table = codeNamesOf(f);
    return code < table.count ? table.codes[code].name : nullptr;
}

// Whether a code has a meaning. Every ADRS value has one.
constexpr bool codeDefined(FieldId f, unsigned code) {
    const CodeNames table = codeNamesOf(f);
    return f == FieldId::ADRS ? code <= fieldMaxCode(f) : code < table.count && table.codes[code].defined;
}

// The code whose name is `upperName` (upper case), or -1.
constexpr int findCode(FieldId f, std::string_view upperName) {
    const CodeNames table = codeNamesOf(f);
    for (unsigned code = 0; code < table.count; ++code) {
        if (table.codes[code].name != nullptr && upperName == table.codes[code].name) return int(code);
    }
    return -1;
}

// The code of a name, for the constants below: a name that is not in the
// table does not compile.
consteval uint8_t codeNamed(FieldId f, std::string_view name) {
    const int code = findCode(f, name);
    if (code < 0) throw "no code has this name";
    return uint8_t(code);
}

// ---- the codes the engine names ----
// LSRC: LBUS source. 0-7 are R0-R7, 10 PC, 11 IOBUS, 13 IR, 14 FSR, 15 zero
// (lbusPlaceOf in step_plan.h).
constexpr uint8_t LsrcIrRegister = codeNamed(FieldId::LSRC, "R(IR67)");   // register selected by IR bits 6-7
constexpr uint8_t LsrcIrPartner = codeNamed(FieldId::LSRC, "R(IR67+1)");  // its pair partner
constexpr uint8_t LsrcMemory = codeNamed(FieldId::LSRC, "MM");            // MM[MAR], while a read is pending

// RSRC: RBUS source. 0-7 are R0-R7 (rbusPlaceOf in step_plan.h); 12-14 are
// undefined.
constexpr uint8_t RsrcIrRegister = codeNamed(FieldId::RSRC, "R(IR45)");   // register selected by IR bits 4-5
constexpr uint8_t RsrcIrPartner = codeNamed(FieldId::RSRC, "R(IR45+1)");
constexpr uint8_t RsrcAdrs = 10;       // ADRS, 0-1FF ("R=#")
constexpr uint8_t RsrcConstant = 11;   // MIR bits 24-39 ("R=##")
constexpr uint8_t RsrcZero = codeNamed(FieldId::RSRC, "0");
static_assert(codeDefined(FieldId::RSRC, RsrcAdrs) && codeName(FieldId::RSRC, RsrcAdrs) == nullptr);
static_assert(codeDefined(FieldId::RSRC, RsrcConstant) && codeName(FieldId::RSRC, RsrcConstant) == nullptr);

// ALUF: ALU function (6 is undefined).
constexpr uint8_t AlufAdd = codeNamed(FieldId::ALUF, "ADD");
constexpr uint8_t AlufSub = codeNamed(FieldId::ALUF, "SUB");
constexpr uint8_t AlufAnd = codeNamed(FieldId::ALUF, "AND");
constexpr uint8_t AlufOr = codeNamed(FieldId::ALUF, "OR");
constexpr uint8_t AlufXor = codeNamed(FieldId::ALUF, "XOR");
constexpr uint8_t AlufFromIr = codeNamed(FieldId::ALUF, "ALUIR");   // the function named by IR bits 1-3
constexpr uint8_t AlufPass = codeNamed(FieldId::ALUF, "PASS");      // OR without flags

// SHFT: shifter function (6 is undefined).
constexpr uint8_t ShftLeft = codeNamed(FieldId::SHFT, "SHL");
constexpr uint8_t ShftRight = codeNamed(FieldId::SHFT, "SHR");
constexpr uint8_t ShftArithLeft = codeNamed(FieldId::SHFT, "ASL");
constexpr uint8_t ShftArithRight = codeNamed(FieldId::SHFT, "ASR");
constexpr uint8_t ShftSignExtend = codeNamed(FieldId::SHFT, "SEXT");
constexpr uint8_t ShftSwapBytes = codeNamed(FieldId::SHFT, "SWAP");
constexpr uint8_t ShftNone = codeNamed(FieldId::SHFT, "NOSHIFT");

// SDST: SBUS destination. 0-7 are R0-R7 (sbusPlaceOf in step_plan.h);
// 13-14 are undefined.
constexpr uint8_t SdstIr45Register = codeNamed(FieldId::SDST, "R(IR45)");
constexpr uint8_t SdstIr45Partner = codeNamed(FieldId::SDST, "R(IR45+1)");
constexpr uint8_t SdstIr67Register = codeNamed(FieldId::SDST, "R(IR67)");
constexpr uint8_t SdstIr67Partner = codeNamed(FieldId::SDST, "R(IR67+1)");
constexpr uint8_t SdstPC = codeNamed(FieldId::SDST, "PC");
constexpr uint8_t SdstNothing = codeNamed(FieldId::SDST, "NONE");

// MEMC: memory control.
constexpr uint8_t MemcRead = codeNamed(FieldId::MEMC, "READ");
constexpr uint8_t MemcWrite = codeNamed(FieldId::MEMC, "WRITE");
constexpr uint8_t MemcUndefined = 2;
constexpr uint8_t MemcNothing = codeNamed(FieldId::MEMC, "NOMEM");
static_assert(!codeDefined(FieldId::MEMC, MemcUndefined));

// SEQ: next-address control (9-14 are undefined).
constexpr uint8_t SeqJump = codeNamed(FieldId::SEQ, "JUMP");
constexpr uint8_t SeqCall = codeNamed(FieldId::SEQ, "CALL");
constexpr uint8_t SeqReturn = codeNamed(FieldId::SEQ, "RETURN");
constexpr uint8_t SeqBranchIfTrue = codeNamed(FieldId::SEQ, "BRT");      // true: page + ADRS, false: next
constexpr uint8_t SeqSkipIfTrue = codeNamed(FieldId::SEQ, "BRF");        // true: next, false: page + ADRS
constexpr uint8_t SeqDispatchOpcode = codeNamed(FieldId::SEQ, "DISP03"); // on IR bits 0-3
constexpr uint8_t SeqDispatchIr45 = codeNamed(FieldId::SEQ, "DISP45");   // on IR bits 4-5
constexpr uint8_t SeqDispatchIr47 = codeNamed(FieldId::SEQ, "DISP47");   // on IR bits 4-7
constexpr uint8_t SeqRestartIfTrue = codeNamed(FieldId::SEQ, "BRF0");    // true: 0, false: page + ADRS
constexpr uint8_t SeqNext = codeNamed(FieldId::SEQ, "NEXT");

// COND: branch condition (6 is undefined).
constexpr uint8_t CondZER = codeNamed(FieldId::COND, "ZER");
constexpr uint8_t CondNEG = codeNamed(FieldId::COND, "NEG");
constexpr uint8_t CondCRY = codeNamed(FieldId::COND, "CRY");
constexpr uint8_t CondOVR = codeNamed(FieldId::COND, "OVR");
constexpr uint8_t CondT = codeNamed(FieldId::COND, "T");
constexpr uint8_t CondCounterZero = codeNamed(FieldId::COND, "C0");
constexpr uint8_t CondUndefined = 6;
constexpr uint8_t CondAlways = codeNamed(FieldId::COND, "ALWAYS");
static_assert(!codeDefined(FieldId::COND, CondUndefined));

// SPEC: special function.
constexpr uint8_t SpecDecrementC = codeNamed(FieldId::SPEC, "DECC");
constexpr uint8_t SpecLoadFsr = codeNamed(FieldId::SPEC, "LDFSR");
constexpr uint8_t SpecCarryFromCRY = codeNamed(FieldId::SPEC, "CRYIN");   // carry-in and fill CRY, borrow-in 1 - CRY
constexpr uint8_t SpecCarryOne = codeNamed(FieldId::SPEC, "ONEIN");       // carry-in, borrow-in and fill 1
constexpr uint8_t SpecLoadIR = codeNamed(FieldId::SPEC, "LDIR");
constexpr uint8_t SpecLoadIOBUS = codeNamed(FieldId::SPEC, "LDIO");
constexpr uint8_t SpecLoadC = codeNamed(FieldId::SPEC, "LDC");
constexpr uint8_t SpecIoInstruction = codeNamed(FieldId::SPEC, "IOEXEC");
constexpr uint8_t SpecSetT = codeNamed(FieldId::SPEC, "SETT");
constexpr uint8_t SpecClearT = codeNamed(FieldId::SPEC, "CLRT");
constexpr uint8_t SpecStepIr45 = codeNamed(FieldId::SPEC, "INC45");
constexpr uint8_t SpecStepIr67 = codeNamed(FieldId::SPEC, "INC67");
constexpr uint8_t SpecBackIr67 = codeNamed(FieldId::SPEC, "DEC67");
constexpr uint8_t SpecHalt = codeNamed(FieldId::SPEC, "HALT");
constexpr uint8_t SpecHaltLamp = codeNamed(FieldId::SPEC, "OVHALT");
constexpr uint8_t SpecNothing = codeNamed(FieldId::SPEC, "NOSPEC");

// Error 1: a field holds a code without meaning. Kept out of line so that the
// phases' fast paths stay small.
[[gnu::cold, gnu::noinline]] inline void reportUndefinedCode() { reportError(ErrorUndefinedCode); }
