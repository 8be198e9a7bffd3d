// What the engine works out once for each CM word, when storeCM decodes it,
// so that a step need not: the word's plan (bits that tell each phase
// whether it has more than its plain case to do) and its places (where the
// plain bus sources, the SBUS destination and the byte a branch condition
// tests lie in the machine state, as byte offsets). decodeMicroWord fills
// in a word's MicroFields with both; machineWord and machineByte reach the
// word or byte at a place. The phases (cycle.h) and the fast path
// (fast_step.h) read them; machine_state.h holds only the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine_state.h"
#include "machine/micro_codes.h"
#include "machine/word_format.h"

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

constexpr uint8_t carryPlanOf(unsigned spec) {
    if (spec == SpecCarryFromCRY) return CarryWhileCrySet;
    if (spec == SpecCarryOne) return CarryWhileCryClear | CarryWhileCrySet;
    return 0;
}

constexpr uint8_t microPlanOf(const MicroFields& f) {
    const bool lbusByIrOrMemory = f.LSRC == LsrcIrRegister || f.LSRC == LsrcIrPartner || f.LSRC == LsrcMemory;
    const bool rbusByIrOrConstant = f.RSRC == RsrcIrRegister || f.RSRC == RsrcIrPartner || f.RSRC == RsrcConstant;
    const bool storeByIr = f.SDST >= SdstIr45Register && f.SDST <= SdstIr67Partner;
    const bool specialInPhase9 = f.SPEC != SpecNothing && f.SPEC != SpecCarryFromCRY && f.SPEC != SpecCarryOne &&
                                 f.SPEC != SpecLoadIR && f.SPEC != SpecLoadIOBUS;
    unsigned plan = carryPlanOf(f.SPEC);
    if (lbusByIrOrMemory || f.SPEC == SpecLoadIOBUS) plan |= WorkLbus;
    if (rbusByIrOrConstant || !codeDefined(FieldId::RSRC, f.RSRC)) plan |= WorkRbus;
    if (f.SHFT != ShftNone || f.SPEC == SpecLoadIR) plan |= WorkShift;
    if (storeByIr || !codeDefined(FieldId::SDST, f.SDST)) plan |= WorkStore;
    if (specialInPhase9) plan |= WorkSpecial;
    if (f.COND == CondCounterZero || f.COND == CondAlways) plan |= ConditionOnZero;
    return uint8_t(plan);
}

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

// The machine word at a place within the machine state (lbusPlaceOf and
// friends): one load or store, whatever register or bus the place names.
inline uint16_t& machineWord(uint8_t place) {
    return *reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(&machine) + place);
}
inline uint8_t machineByte(uint8_t place) { return reinterpret_cast<const uint8_t*>(&machine)[place]; }

