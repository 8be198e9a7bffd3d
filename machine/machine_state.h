// The one record of the simulated TORIX-5: memories, registers, buses, flags,
// the CMAR stack, the microinstruction being executed and the device files.
#pragma once

#include <bit>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "machine/micro_codes.h"
#include "machine/word_format.h"

constexpr int memoryWords = 1024;        // CM and MM: addresses 0-3FF
constexpr int cmarStackLimit = 8;        // depth of the CMAR stack

enum MemState : uint8_t { MemIdle, MemRead, MemWrite };
enum IoState : uint8_t { IoIdle, IoInput, IoOutput };

// What the engine knows of a microinstruction beyond its ten fields, one
// byte of bits worked out once per CM word, when the word is decoded.
// The work bits: a phase whose bit is clear takes its plain case at once (a
// source or destination at its place, no shift, no special function); a set
// bit sends it to its full code, which looks at the fields themselves.
enum MicroPlan : uint8_t {
    WorkLbus = 1u << 0,      // LSRC 8, 9 or 12 (by IR, memory), or SPEC 5 (IOBUS := LBUS)
    WorkRbus = 1u << 1,      // RSRC 8, 9 (by IR), 11 (constant) or 12-14 (undefined)
    WorkShift = 1u << 2,     // SHFT other than 7 (no shift), or SPEC 4 (IR := LBUS)
    WorkStore = 1u << 3,     // SDST 8-11 (by IR) or 13-14 (undefined)
    WorkSpecial = 1u << 4,   // SPEC with an effect in phase 9: 0, 1, 6-14
    // Carry-in of ADD and fill of the shifter, by SPEC: 1 while CRY is 0
    // (SPEC 3), 1 while CRY is 1 (SPEC 2 and 3). The borrow-in of SUB while
    // CRY is c is the carry-in while CRY is 1 - c.
    CarryWhileCryClear = 1u << 5,
    CarryWhileCrySet = 1u << 6,
    // The branch condition holds when its byte (conditionPlace) is 0: COND 5
    // (C is 0) and COND 7 (always, the byte being the zero word).
    ConditionOnZero = 1u << 7,
};
constexpr unsigned carryPlanShift = 5;
constexpr uint8_t carryPlan = CarryWhileCryClear | CarryWhileCrySet;

// The ten fields of a microinstruction, and what the engine works out from
// them once, when the word is decoded: the plan bits and where the plain bus
// sources, the SBUS destination and the branch condition lie. 16 bytes, so
// the fetch copies the record in one move.
struct alignas(16) MicroFields {
    uint8_t LSRC;   // bits 0-3   LBUS source
    uint8_t RSRC;   // bits 4-7   RBUS source
    uint8_t ALUF;   // bits 8-10  ALU function
    uint8_t SHFT;   // bits 11-13 shifter function
    uint8_t SDST;   // bits 14-17 SBUS destination
    uint8_t MEMC;   // bits 18-19 memory control
    uint8_t SEQ;    // bits 20-23 next-address control
    uint8_t COND;   // bits 24-26 branch condition
    uint8_t SPEC;   // bits 27-30 special function
    uint8_t plan;   // MicroPlan bits
    uint16_t ADRS;  // bits 31-39 page address or constant
    // Places in the machine state (see machineWord, machineByte): the plain
    // LBUS and RBUS sources, the plain SBUS destination and the byte that
    // the branch condition tests. A phase with its work bit set does not use
    // its place.
    uint8_t lbusPlace;
    uint8_t rbusPlace;
    uint8_t sbusPlace;
    uint8_t conditionPlace;
};
static_assert(sizeof(MicroFields) == 16);

constexpr uint8_t carryPlanOf(unsigned spec) {
    if (spec == SpecCarryFromCRY) return CarryWhileCrySet;
    if (spec == SpecCarryOne) return CarryWhileCryClear | CarryWhileCrySet;
    return 0;
}

constexpr uint8_t microPlanOf(const MicroFields& f) {
    const bool lbusByIrOrMemory = f.LSRC == LsrcIrRegister || f.LSRC == LsrcIrPartner || f.LSRC == LsrcMemory;
    const bool rbusPlain = f.RSRC < RsrcIrRegister || f.RSRC == RsrcAdrs || f.RSRC == RsrcZero;
    const bool storeByIrOrUndefined = f.SDST >= SdstIr45Register && f.SDST != SdstPC && f.SDST != SdstNothing;
    const bool specialInPhase9 = f.SPEC != SpecNothing && f.SPEC != SpecCarryFromCRY && f.SPEC != SpecCarryOne &&
                                 f.SPEC != SpecLoadIR && f.SPEC != SpecLoadIOBUS;
    unsigned plan = carryPlanOf(f.SPEC);
    if (lbusByIrOrMemory || f.SPEC == SpecLoadIOBUS) plan |= WorkLbus;
    if (!rbusPlain) plan |= WorkRbus;
    if (f.SHFT != ShftNone || f.SPEC == SpecLoadIR) plan |= WorkShift;
    if (storeByIrOrUndefined) plan |= WorkStore;
    if (specialInPhase9) plan |= WorkSpecial;
    if (f.COND == CondCounterZero || f.COND == CondAlways) plan |= ConditionOnZero;
    return uint8_t(plan);
}

// The registers, buses and flags come first: the decoded fields name the
// words a bus phase reads or writes by their place in the first 256 bytes.
struct MachineState {
    // Data path.
    uint16_t R[8];
    uint16_t PC, IR, FSR;
    uint16_t LBUS, RBUS, ABUS, SBUS, IOBUS;
    // The four ALU flags do not lie side by side: the compiler would pack
    // the four results into one wider store, which takes more host
    // instructions than storing each flag where the ALU sets it.
    uint8_t ZER;
    uint8_t C;
    uint8_t NEG;
    uint8_t T;
    uint8_t CRY;
    uint8_t CZ;
    uint8_t OVR;
    uint16_t zeroWord;        // stays 0: the source of LSRC 15 and RSRC 15
    uint16_t discardedWord;   // where SBUS goes for SDST 15

    // Control.
    int32_t CMAR;                    // normally 0-3FF; the sequencer may leave 400-1000
    uint64_t MIR;                    // microinstruction being executed
    MicroFields fields;              // MicroFields: the decoded fields of MIR
    int32_t cmarStack[cmarStackLimit];
    int cmarStackDepth;

    // Transfers and run control. MAR, memState and ioState lie side by
    // side: a step reads and writes them as one word (machine/transfers.h).
    uint16_t MAR;
    MemState memState;
    IoState ioState;
    // Raised by a halt, an error or a break point, and by the keyboard
    // interrupt's handler during a run: of the type a signal handler may
    // write, so that the run loops test one flag for all of them.
    volatile std::sig_atomic_t stopRequest;

    // Device files.
    FILE* cardFile;
    bool cardFileOpen;
    FILE* printerFile;
    bool printerFileOpen;

    // Memories. decodedCM[a] always holds decodeMicroWord(CM[a]); every
    // write to CM goes through storeCM so the two never drift apart, and no
    // step pays for decoding a word again.
    uint64_t CM[memoryWords];
    MicroFields decodedCM[memoryWords];
    uint8_t stepKindCM[memoryWords];   // stepKindOf(decodedCM[a]), kept by storeCM too
    uint16_t MM[memoryWords];
};

// Places of machine words within the machine state, for the decoded fields.
// A place is one byte, so the word it names must lie in the first 256 bytes;
// a place worked out at compile time fails to compile otherwise.
constexpr uint8_t placeOf(size_t offset) {
    if (offset + sizeof(uint16_t) > 256) throw "a place must fit in a byte";
    return uint8_t(offset);
}
constexpr uint8_t placeOfRegister(unsigned n) { return placeOf(offsetof(MachineState, R) + n * sizeof(uint16_t)); }
constexpr uint8_t zeroPlace = placeOf(offsetof(MachineState, zeroWord));
static_assert(offsetof(MachineState, fields) + sizeof(MicroFields) <= 256, "every place fits in a byte");

// Where each LSRC code takes LBUS from: R0-R7, PC, IOBUS, IR, FSR, zero. The
// codes that depend on IR (8, 9) or on the pending read (12) have WorkLbus;
// their place is the zero word and is not used.
constexpr uint8_t lbusPlaceOf(unsigned lsrc) {
    constexpr uint8_t places[16] = {
        placeOfRegister(0),  placeOfRegister(1),
        placeOfRegister(2),  placeOfRegister(3),
        placeOfRegister(4),  placeOfRegister(5),
        placeOfRegister(6),  placeOfRegister(7),
        zeroPlace,           zeroPlace,
        placeOf(offsetof(MachineState, PC)),  placeOf(offsetof(MachineState, IOBUS)),
        zeroPlace,           placeOf(offsetof(MachineState, IR)),
        placeOf(offsetof(MachineState, FSR)), zeroPlace,
    };
    return places[lsrc & 15u];
}

// Where each RSRC code takes RBUS from: R0-R7, ADRS of the decoded fields
// (RSRC 10), zero. RSRC 8, 9, 11 and the undefined 12-14 have WorkRbus.
constexpr uint8_t rbusPlaceOf(unsigned rsrc) {
    if (rsrc < 8) return placeOfRegister(rsrc);
    if (rsrc == RsrcAdrs) return placeOf(offsetof(MachineState, fields) + offsetof(MicroFields, ADRS));
    return zeroPlace;
}

// The byte each COND code tests: ZER, NEG, CRY, OVR, T; C for COND 5 and the
// zero word for COND 7 (both with ConditionOnZero). COND 6 is undefined and
// tested by its code.
constexpr uint8_t conditionPlaceOf(unsigned cond) {
    constexpr uint8_t places[8] = {
        placeOf(offsetof(MachineState, ZER)), placeOf(offsetof(MachineState, NEG)),
        placeOf(offsetof(MachineState, CRY)), placeOf(offsetof(MachineState, OVR)),
        placeOf(offsetof(MachineState, T)),   placeOf(offsetof(MachineState, C)),
        zeroPlace,                            zeroPlace,
    };
    return places[cond & 7u];
}

// Where each SDST code puts SBUS: R0-R7, PC, or nowhere (15). SDST 8-11 and
// the undefined 13-14 have WorkStore.
constexpr uint8_t sbusPlaceOf(unsigned sdst) {
    if (sdst < 8) return placeOfRegister(sdst);
    if (sdst == SdstPC) return placeOf(offsetof(MachineState, PC));
    return placeOf(offsetof(MachineState, discardedWord));
}

// Every place of every code, worked out here at compile time, so that
// placeOf checks each of them.
static_assert([] {
    unsigned places = 0;
    for (unsigned code = 0; code < 16; ++code)
        places += lbusPlaceOf(code) + rbusPlaceOf(code) + sbusPlaceOf(code) + conditionPlaceOf(code);
    return places > 0;
}());

constexpr MicroFields decodeMicroWord(uint64_t m) {
    MicroFields f{};
    f.LSRC = uint8_t(fieldCode(m, FieldId::LSRC));
    f.RSRC = uint8_t(fieldCode(m, FieldId::RSRC));
    f.ALUF = uint8_t(fieldCode(m, FieldId::ALUF));
    f.SHFT = uint8_t(fieldCode(m, FieldId::SHFT));
    f.SDST = uint8_t(fieldCode(m, FieldId::SDST));
    f.MEMC = uint8_t(fieldCode(m, FieldId::MEMC));
    f.SEQ = uint8_t(fieldCode(m, FieldId::SEQ));
    f.COND = uint8_t(fieldCode(m, FieldId::COND));
    f.SPEC = uint8_t(fieldCode(m, FieldId::SPEC));
    f.ADRS = uint16_t(fieldCode(m, FieldId::ADRS));
    f.plan = microPlanOf(f);
    f.lbusPlace = lbusPlaceOf(f.LSRC);
    f.rbusPlace = rbusPlaceOf(f.RSRC);
    f.sbusPlace = sbusPlaceOf(f.SDST);
    f.conditionPlace = conditionPlaceOf(f.COND);
    return f;
}

extern MachineState machine;

// CMAR as the address a step runs at and the run loops carry from step to
// step: its 32 bits taken as unsigned (so a negative CMAR lies beyond CM as
// well) in a 64-bit word, which the host indexes its tables with as it is.
inline uint64_t cmarAddress() { return uint32_t(machine.CMAR); }

// The machine word at a place within the machine state (lbusPlaceOf and
// friends): one load or store, whatever register or bus the place names.
inline uint16_t& machineWord(uint8_t place) {
    return *reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(&machine) + place);
}
inline uint8_t machineByte(uint8_t place) { return reinterpret_cast<const uint8_t*>(&machine)[place]; }

// memState and ioState, side by side, as one 16-bit word (the transfer
// states); and with MAR before them, as one 32-bit word (the request word).
// A step tests and sets them as whole words (machine/transfers.h).
using TransferStates = uint16_t;
using RequestWord = uint32_t;
static_assert(offsetof(MachineState, ioState) == offsetof(MachineState, memState) + sizeof(MemState) &&
              sizeof(MemState) + sizeof(IoState) == sizeof(TransferStates));
static_assert(offsetof(MachineState, memState) == offsetof(MachineState, MAR) + sizeof(uint16_t) &&
              sizeof(uint16_t) + sizeof(TransferStates) == sizeof(RequestWord));
constexpr bool littleEndianHost = std::endian::native == std::endian::little;
constexpr TransferStates transferStatesOf(MemState memory, IoState device) {
    return littleEndianHost ? TransferStates(memory | device << 8) : TransferStates(memory << 8 | device);
}
constexpr RequestWord requestWordOf(uint16_t mar, TransferStates states) {
    return littleEndianHost ? RequestWord(mar | RequestWord(states) << 16) : RequestWord(RequestWord(mar) << 16 | states);
}
inline TransferStates transferStates() {
    TransferStates states;
    std::memcpy(&states, reinterpret_cast<const char*>(&machine) + offsetof(MachineState, memState), sizeof states);
    return states;
}
inline void setTransferStates(TransferStates states) {
    std::memcpy(reinterpret_cast<char*>(&machine) + offsetof(MachineState, memState), &states, sizeof states);
}
inline RequestWord requestWord() {
    RequestWord word;
    std::memcpy(&word, reinterpret_cast<const char*>(&machine) + offsetof(MachineState, MAR), sizeof word);
    return word;
}
inline void setRequestWord(RequestWord word) {
    std::memcpy(reinterpret_cast<char*>(&machine) + offsetof(MachineState, MAR), &word, sizeof word);
}
// MAR when exactly `states` are pending, or else a number not below
// memoryWords: so one compare tells whether a request is pending as
// `states` say and MAR lies within MM.
inline uint32_t marWithin(TransferStates states) {
    const RequestWord word = requestWord();
    if constexpr (littleEndianHost) {
        return word - requestWordOf(0, states);   // MAR, or beyond 0xFFFF
    } else {
        return (word & 0xFFFFu) == states ? word >> 16 : uint32_t(memoryWords);
    }
}

// Stores a CM word with its decoded form and its step kind (fast_step.h).
// Every write to CM goes through here, so the two copies never drift apart
// and no step pays for decoding a word again.
void storeCM(int address, uint64_t word);

// Whether decodedCM and stepKindCM hold, for every address, what the word
// in CM decodes to: what storeCM keeps and the fast path relies on.
bool decodedCopiesInStep();
