// The one record of the simulated TORIX-5: memories, registers, buses, flags,
// the CMAR stack, the microinstruction being executed and the device files.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>

constexpr int memoryWords = 1024;        // CM and MM: addresses 0-3FF
constexpr int cmarStackLimit = 8;        // depth of the CMAR stack

enum MemState : uint8_t { MemIdle, MemRead, MemWrite };
enum IoState : uint8_t { IoIdle, IoInput, IoOutput };

// The ten fields of a microinstruction, and what the engine works out from
// them once, when the word is decoded (decodeMicroWord, step_plan.h): the
// plan bits and where the plain bus sources, the SBUS destination and the
// branch condition lie. 16 bytes, so the fetch copies the record in one move.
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
    uint8_t plan;   // MicroPlan bits (step_plan.h)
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

// The registers, buses and flags come first: the decoded fields name the
// words a bus phase reads or writes by their place in the first 256 bytes
// (step_plan.h).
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
    // The decoded fields of MIR. Every step's fetch rewrites them whole
    // (fetch_decode.h), so a phase may change them for the rest of its step
    // (RSRC 11 does) and nothing of that outlives the step.
    MicroFields fields;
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
    // Whether MIR holds a microinstruction that ran: cleared with the
    // registers, raised before the first step of a run (askRunStart) and by
    // executeMicroinstruction. The steps of the run loops leave it alone, so
    // that it costs them nothing. The data-path view reads it.
    bool microinstructionRan;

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

extern MachineState machine;

// CMAR as the address a step runs at and the run loops carry from step to
// step: its 32 bits taken as unsigned (so a negative CMAR lies beyond CM as
// well) in a 64-bit word, which the host indexes its tables with as it is.
inline uint64_t cmarAddress() { return uint32_t(machine.CMAR); }

// Stores a CM word with its decoded form and its step kind (fast_step.h).
// Every write to CM goes through here, so the two copies never drift apart
// and no step pays for decoding a word again.
void storeCM(int address, uint64_t word);

// Whether decodedCM and stepKindCM hold, for every address, what the word
// in CM decodes to: what storeCM keeps and the fast path relies on.
bool decodedCopiesInStep();
