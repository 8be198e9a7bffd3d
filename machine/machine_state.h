// The one record of the simulated TORIX-5: memories, registers, buses, flags,
// the CMAR stack, the microinstruction being executed and the device files.
#pragma once

#include <cstdint>
#include <cstdio>

// Bits are numbered from the left: bit 0 is the most significant bit.
// Bits a-b of a 16-bit machine word, bit a being the top bit of the result.
constexpr unsigned wordField(uint16_t w, int a, int b) {
    return (unsigned(w) >> (15 - b)) & ((1u << (b - a + 1)) - 1u);
}

// Bits a-b of a 40-bit CM word.
constexpr uint64_t microField(uint64_t m, int a, int b) {
    return (m >> (39 - b)) & ((uint64_t(1) << (b - a + 1)) - 1u);
}

constexpr int memoryWords = 1024;        // CM and MM: addresses 0-3FF
constexpr int cmarStackLimit = 8;        // depth of the CMAR stack
constexpr uint64_t cmWordMask = 0xFFFFFFFFFFull;

enum MemState : uint8_t { MemIdle, MemRead, MemWrite };
enum IoState : uint8_t { IoIdle, IoInput, IoOutput };

// The ten fields of a microinstruction.
struct MicroFields {
    uint8_t LSRC;   // bits 0-3   LBUS source
    uint8_t RSRC;   // bits 4-7   RBUS source
    uint8_t ALUF;   // bits 8-10  ALU function
    uint8_t SHFT;   // bits 11-13 shifter function
    uint8_t SDST;   // bits 14-17 SBUS destination
    uint8_t MEMC;   // bits 18-19 memory control
    uint8_t SEQ;    // bits 20-23 next-address control
    uint8_t COND;   // bits 24-26 branch condition
    uint8_t SPEC;   // bits 27-30 special function
    uint16_t ADRS;  // bits 31-39 page address or constant
};

constexpr MicroFields decodeMicroWord(uint64_t m) {
    return MicroFields{
        uint8_t(microField(m, 0, 3)),   uint8_t(microField(m, 4, 7)),
        uint8_t(microField(m, 8, 10)),  uint8_t(microField(m, 11, 13)),
        uint8_t(microField(m, 14, 17)), uint8_t(microField(m, 18, 19)),
        uint8_t(microField(m, 20, 23)), uint8_t(microField(m, 24, 26)),
        uint8_t(microField(m, 27, 30)), uint16_t(microField(m, 31, 39))};
}

struct MachineState {
    // Memories. decodedCM[a] always holds decodeMicroWord(CM[a]); every
    // write to CM goes through storeCM so the two never drift apart.
    uint64_t CM[memoryWords];
    MicroFields decodedCM[memoryWords];
    uint16_t MM[memoryWords];

    // Control.
    int32_t CMAR;                    // normally 0-3FF; the sequencer may leave 400-1000
    uint64_t MIR;                    // microinstruction being executed
    MicroFields fields;              // MicroFields: the decoded fields of MIR
    int32_t cmarStack[cmarStackLimit];
    int cmarStackDepth;

    // Data path.
    uint16_t R[8];
    uint16_t PC, IR, MAR, FSR;
    uint8_t C;
    uint16_t LBUS, RBUS, ABUS, SBUS, IOBUS;
    uint8_t ZER, NEG, CRY, OVR, CZ, T;

    // Transfers and run control.
    MemState memState;
    IoState ioState;
    bool stopRequest;

    // Device files.
    FILE* cardFile;
    bool cardFileOpen;
    FILE* printerFile;
    bool printerFileOpen;
};

extern MachineState machine;

// Stores a CM word and its decoded form.
inline void storeCM(int address, uint64_t word) {
    word &= cmWordMask;
    machine.CM[address] = word;
    machine.decodedCM[address] = decodeMicroWord(word);
}
