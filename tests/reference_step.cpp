/*
 * Runs one microinstruction on the global machine state by cutting the raw 40-bit word into its
 * fields and passing them through nine phases: fetch, sequencer, L bus, R bus, memory and device
 * transfer, ALU, shifter, store and special functions. Each phase reads buses, flags or transfer
 * states that earlier phases or the previous step wrote, so the call order in referenceStep is
 * part of the behaviour. Errors go through reportError and the step carries on. machineDifferences
 * lists where two states disagree, for the differential tests.
 */
#include "tests/reference_step.h"

#include <cstdint>
#include <cstdio>
#include <sstream>

#include "console/console_io.h"
#include "console/errors.h"

namespace {

// Bits a-b of the 40-bit word w, bit 0 being the most significant.
unsigned bits(uint64_t w, int a, int b) { return unsigned((w >> (39 - b)) & ((uint64_t(1) << (b - a + 1)) - 1)); }

// Bits a-b of the 16-bit word w, bit 0 being the most significant.
unsigned irBits(unsigned w, int a, int b) { return (w >> (15 - b)) & ((1u << (b - a + 1)) - 1); }

// Bit i of a machine word (bit 0 the sign bit).
unsigned bitOf(unsigned w, int i) { return (w >> (15 - i)) & 1u; }

void undefined() { reportError(ErrorUndefinedCode); }

// The branch condition of COND; COND 6 is error 1 and counts as false.
bool condition(unsigned cond) {
    const MachineState& m = machine;
    switch (cond) {
        case 0: return m.ZER == 1;
        case 1: return m.NEG == 1;
        case 2: return m.CRY == 1;
        case 3: return m.OVR == 1;
        case 4: return m.T == 1;
        case 5: return m.C == 0;   // the counter, not CZ
        case 6: undefined(); return false;
        // COND is a 3-bit field, so 7 is the only value that reaches this unconditional case.
        default: return true;
    }
}

// Phase 2.
void sequencer(uint64_t mir, unsigned seq, unsigned cond, unsigned adrs) {
    MachineState& m = machine;
    const int32_t current = m.CMAR;
    const int32_t next = current + 1;
    // Keeps the 512-word page of the current address: CMAR 0x345 with ADRS 0x12 gives 0x200 + 0x12
    // = 0x212.
    const int32_t page = (current / 0x200) * 0x200 + int32_t(adrs);
    // Bit 26 is the last bit of the COND field; it is used this way only in the dispatches of SEQ
    // 6 and 7.
    const int32_t high = bits(mir, 26, 26) ? 0x800 : 0;
    switch (seq) {
        case 0:
            // COND acts as the page number: COND 1 with ADRS 0x10 jumps to 0x210.
            m.CMAR = int32_t(cond * 0x200 + adrs);
            break;
        case 1:
            // When the stack is full, the return address is lost, but the jump below still
            // happens.
            if (m.cmarStackDepth == 8) {
                reportError(ErrorStackOverflow);
            } else {
                m.cmarStack[m.cmarStackDepth] = next;
                m.cmarStackDepth += 1;
            }
            m.CMAR = int32_t(cond * 0x200 + adrs);
            break;
        case 2:
            // On an empty stack CMAR is left where it was.
            if (m.cmarStackDepth == 0) {
                reportError(ErrorStackEmpty);
            } else {
                m.cmarStackDepth -= 1;
                m.CMAR = m.cmarStack[m.cmarStackDepth];
            }
            break;
        // SEQ 3 branches into the page when the condition holds and SEQ 4 when it fails. COND 6
        // reports an error and counts as false.
        case 3: m.CMAR = condition(cond) ? page : next; break;
        case 4: m.CMAR = condition(cond) ? next : page; break;
        // Dispatches on the IR's top nibble. A field of 0x12 with IR 0xA000 gives 0x120 + 0xA =
        // 0x12A.
        case 5: m.CMAR = int32_t(bits(mir, 32, 39) * 0x10 + irBits(m.IR, 0, 3)); break;
        case 6:
            // This takes 7 bits of the word times 16, plus IR bits 4-5 times 4, plus the word's
            // last two bits. For example, 0x05 with IR bits 4-5 = 2 and last bits 1 gives 0x50 + 8
            // + 1 = 0x59.
            m.CMAR = high + int32_t(bits(mir, 31, 37) * 0x10 + irBits(m.IR, 4, 5) * 4 + bits(mir, 38, 39));
            break;
        case 7:
            m.CMAR = high + int32_t(bits(mir, 31, 35) * 0x40 + irBits(m.IR, 4, 7) * 4 + bits(mir, 38, 39));
            break;
        case 8: m.CMAR = condition(cond) ? 0 : page; break;
        case 15: m.CMAR = next; break;
        default: undefined(); break;   // 9-14: CMAR stays
    }
}

// Register n of a 2-bit IR field, or its pair partner.
uint16_t& selected(unsigned field, bool partner) { return machine.R[(field + (partner ? 1 : 0)) % 4]; }

// Phase 3.
void lbusPhase(unsigned lsrc, unsigned spec) {
    MachineState& m = machine;
    const unsigned f67 = irBits(m.IR, 6, 7);
    if (lsrc <= 7) {
        m.LBUS = m.R[lsrc];
    } else if (lsrc == 8 || lsrc == 9) {
        m.LBUS = selected(f67, lsrc == 9);
    } else if (lsrc == 10) {
        m.LBUS = m.PC;
    } else if (lsrc == 11) {
        m.LBUS = m.IOBUS;
    } else if (lsrc == 12) {
        // A read requested by the previous step's MEMC is still pending here, because
        // transferPhase clears memState only after this phase.
        if (m.memState != MemRead) {
            undefined();
        } else if (m.MAR > 0x3FF) {
            reportError(ErrorMMAddress);
        } else {
            m.LBUS = m.MM[m.MAR];
        }
    } else if (lsrc == 13) {
        m.LBUS = m.IR;
    } else if (lsrc == 14) {
        m.LBUS = m.FSR;
    } else {
        m.LBUS = 0;
    }
    // The device step in phase 5 prints IOBUS. An output started by the previous step therefore
    // prints this step's L bus value.
    if (spec == 5) m.IOBUS = m.LBUS;
}

// Phase 4; RSRC 11 makes SPEC count as 15 from here on.
void rbusPhase(uint64_t mir, unsigned rsrc, unsigned adrs, unsigned& spec) {
    MachineState& m = machine;
    const unsigned f45 = irBits(m.IR, 4, 5);
    if (rsrc <= 7) {
        m.RBUS = m.R[rsrc];
    } else if (rsrc == 8 || rsrc == 9) {
        m.RBUS = selected(f45, rsrc == 9);
    } else if (rsrc == 10) {
        m.RBUS = uint16_t(adrs);
    } else if (rsrc == 11) {
        m.RBUS = uint16_t(bits(mir, 24, 39));
        // The constant covers bits 24-39, which are also COND, SPEC and ADRS. From here on SPEC
        // becomes 15 (no special action), but phase 3 has already used the original value.
        spec = 15;
    } else if (rsrc == 15) {
        m.RBUS = 0;
    } else {
        // RSRC 12-14 leave RBUS unchanged.
        undefined();
    }
}

// The device step of phase 5: the transfer the previous step's I/O
// instruction started.
void deviceStep() {
    MachineState& m = machine;
    const IoState state = m.ioState;
    // The state is cleared first, so each started transfer runs exactly once, even when it fails.
    m.ioState = IoIdle;
    if (state == IoInput) {
        const int c = std::fgetc(m.cardFile);
        if (c == EOF) {
            reportError(ErrorNoIoData);
        } else if (c == 0x1A) {
            // The end of the data, now and for every later input.
            std::fseek(m.cardFile, -1, SEEK_CUR);
            reportError(ErrorNoIoData);
        } else {
            // Input lands on IOBUS after phase 3, so only the next step can read it onto the L
            // bus.
            m.IOBUS = uint16_t(c);
        }
    } else if (state == IoOutput) {
        // Only the low byte is printed: 0x1241 writes 0x41.
        std::fputc(int(m.IOBUS % 0x100), m.printerFile);
    }
}

// Phase 5.
void transferPhase(unsigned memc) {
    MachineState& m = machine;
    // A write uses the address latched by the previous step and this step's L bus as the data.
    if (m.memState == MemWrite) {
        if (m.MAR > 0x3FF) {
            reportError(ErrorMMAddress);
        } else {
            m.MM[m.MAR] = m.LBUS;
        }
    }
    // A request lasts for exactly the one following step.
    m.memState = MemIdle;
    deviceStep();
    if (memc == 0 || memc == 1) {
        // MEMC 0 and 1 latch the address now, and the access happens in the next step. MEMC 3
        // requests nothing.
        m.MAR = m.LBUS;
        m.memState = memc == 0 ? MemRead : MemWrite;
    } else if (memc == 2) {
        undefined();
    }
}

// Phase 6.
void aluPhase(unsigned aluf, unsigned spec) {
    MachineState& m = machine;
    if (aluf == 5) aluf = irBits(m.IR, 1, 3);
    const unsigned l = m.LBUS;
    const unsigned r = m.RBUS;
    // SPEC 2 feeds in the carry flag, and for subtraction its inverse as the borrow. SPEC 3 forces
    // 1; any other SPEC gives 0.
    const unsigned carryIn = spec == 2 ? m.CRY : spec == 3 ? 1 : 0;
    const unsigned borrowIn = spec == 2 ? 1 - m.CRY : spec == 3 ? 1 : 0;
    unsigned a;
    switch (aluf) {
        case 0: {
            const unsigned s = l + r + carryIn;
            a = s % 0x10000;
            // For example, 0xFFFF + 1 = 0x10000 gives a result of 0 with CRY 1, ZER 1 and OVR 0.
            m.CRY = s >= 0x10000;
            m.OVR = bitOf(l, 0) == bitOf(r, 0) && bitOf(a, 0) != bitOf(l, 0);
            m.ZER = a == 0;
            m.NEG = uint8_t(bitOf(a, 0));
            break;
        }
        case 1: {
            const int d = int(l) - int(r) - int(borrowIn);
            a = unsigned(d + 0x10000) % 0x10000;
            // CRY means a borrow here: 1 - 2 gives 0xFFFF with CRY 1 and NEG 1. 0x8000 - 1 gives
            // 0x7FFF with OVR 1.
            m.CRY = d < 0;
            m.OVR = bitOf(l, 0) != bitOf(r, 0) && bitOf(a, 0) != bitOf(l, 0);
            m.ZER = a == 0;
            m.NEG = uint8_t(bitOf(a, 0));
            break;
        }
        // The logical functions set only ZER. Function 7 sets no flag.
        case 2: a = l & r; m.ZER = a == 0; break;
        case 3: a = l | r; m.ZER = a == 0; break;
        case 4: a = l ^ r; m.ZER = a == 0; break;
        case 7: a = l | r; break;
        // An undefined function leaves ABUS and every flag as they were.
        default: undefined(); return;   // 6, and 5 or 6 from IR
    }
    m.ABUS = uint16_t(a);
}

// Phase 7.
void shifterPhase(unsigned shft, unsigned spec) {
    MachineState& m = machine;
    // With SPEC 4, storePhase selects its registers through the new IR, while the sequencer has
    // already used the old one.
    if (spec == 4) m.IR = m.LBUS;
    const unsigned fill = spec == 2 ? m.CRY : spec == 3 ? 1 : 0;
    const unsigned a = m.ABUS;
    switch (shft) {
        case 0:
        case 2:
            m.CRY = uint8_t(bitOf(a, 0));
            m.SBUS = uint16_t(((a * 2) % 0x10000) + fill);
            // A doubled value sets OVR when its sign changes, e.g. 0x4000 becomes 0x8000.
            if (shft == 2) m.OVR = bitOf(m.SBUS, 0) != bitOf(a, 0);
            break;
        case 1:
            m.CRY = uint8_t(bitOf(a, 15));
            m.SBUS = uint16_t(a / 2 + fill * 0x8000);
            break;
        case 3:
            m.CRY = uint8_t(bitOf(a, 15));
            // This shift keeps the sign: 0x8002 becomes 0xC001, with CRY 0.
            m.SBUS = uint16_t(a / 2 + bitOf(a, 0) * 0x8000);
            break;
        case 4:
            m.CRY = uint8_t(bitOf(a, 8));
            // Sign-extends the low byte: 0x0080 becomes 0xFF80, with CRY 1.
            m.SBUS = uint16_t(bitOf(a, 8) ? (a | 0xFF00) : (a & 0x00FF));
            break;
        // Swaps the two bytes: 0x1234 becomes 0x3412.
        case 5: m.SBUS = uint16_t((a % 0x100) * 0x100 + a / 0x100); break;
        case 7: m.SBUS = uint16_t(a); break;
        // SHFT 6 leaves SBUS and CRY unchanged.
        default: undefined(); break;
    }
}

// Phase 8, with the IR as phase 7 left it.
void storePhase(unsigned sdst) {
    MachineState& m = machine;
    if (sdst <= 7) {
        m.R[sdst] = m.SBUS;
    } else if (sdst == 8 || sdst == 9) {
        selected(irBits(m.IR, 4, 5), sdst == 9) = m.SBUS;
    } else if (sdst == 10 || sdst == 11) {
        selected(irBits(m.IR, 6, 7), sdst == 11) = m.SBUS;
    } else if (sdst == 12) {
        m.PC = m.SBUS;
    } else if (sdst == 13 || sdst == 14) {
        // SDST 15 stores nothing and reports nothing.
        undefined();
    }
}

// SPEC 7: the I/O instruction in IR. EC00 starts an input from the card
// reader, ED01 an output to the line printer; the device's file is opened
// on its first use (error 17 when it cannot be: no transfer then).
void ioInstructionPhase() {
    MachineState& m = machine;
    const unsigned op = irBits(m.IR, 0, 7);
    const unsigned dev = irBits(m.IR, 8, 15);
    if (op != 0xEC && op != 0xED) {
        reportError(ErrorUndefinedIoInstruction);
        return;
    }
    const bool input = op == 0xEC;
    // Input must name device 0, and output device 1.
    if (dev != (input ? 0u : 1u)) {
        reportError(ErrorUndefinedIoDevice);
        return;
    }
    bool& open = input ? m.cardFileOpen : m.printerFileOpen;
    FILE*& file = input ? m.cardFile : m.printerFile;
    if (!open) {
        file = input ? std::fopen("KOBU.CRD", "rb") : std::fopen("KOBU.LPT", "wb");
        // A failed open leaves the flag false, so each later I/O instruction for that device tries
        // again and reports again.
        open = file != nullptr;
    }
    if (open) {
        // The transfer itself runs in phase 5 of the next step.
        m.ioState = input ? IoInput : IoOutput;
    } else {
        reportError(ErrorIo);
    }
}

// IR with its 2-bit field at bits first..first+1 moved on by `step` mod 4.
uint16_t irFieldPlus(unsigned ir, int first, unsigned step) {
    const unsigned field = (irBits(ir, first, first + 1) + step) % 4;
    const unsigned shift = unsigned(14 - first);
    // IR 0x0C00 with first 4: the field 3 + 1 wraps to 0, giving 0x0000.
    return uint16_t((ir & ~(3u << shift)) | (field << shift));
}

// Phase 9.
void specialPhase(unsigned spec) {
    MachineState& m = machine;
    switch (spec) {
        // The counter counts down modulo 256: 0 becomes 0xFF.
        case 0: m.C = uint8_t((m.C + 0xFF) % 0x100); break;
        // ZER and CRY set gives 8 + 2 = 0xA.
        case 1: m.FSR = uint16_t(m.ZER * 8 + m.NEG * 4 + m.CRY * 2 + m.OVR); break;
        case 6: m.C = uint8_t(m.RBUS % 0x100); break;
        case 7: ioInstructionPhase(); break;
        case 8: m.T = 1; break;
        case 9: m.T = 0; break;
        case 10: m.IR = irFieldPlus(m.IR, 4, 1); break;
        case 11: m.IR = irFieldPlus(m.IR, 6, 1); break;
        // Adding 3 modulo 4 steps the field back by one.
        case 12: m.IR = irFieldPlus(m.IR, 6, 3); break;
        case 13: m.stopRequest = true; break;
        case 14:
            m.stopRequest = true;
            consoleWrite("\n");
            consoleWrite(" OV LAMP ON !\n");
            break;
        default: break;   // 2-5 acted earlier, 15 does nothing
    }
    // CZ follows the counter after each step, including after SPEC 0 and 6 change it.
    m.CZ = m.C == 0;
}

}  // namespace

void referenceStep() {
    MachineState& m = machine;
    // 1: fetch, or the all-ones word after error 4.
    uint64_t mir;
    if (m.CMAR >= 0 && m.CMAR <= 0x3FF) {
        mir = m.CM[m.CMAR];
    } else {
        reportError(ErrorCMAddress);
        // With all fields at their maximum, this word moves 0 onto both buses and ORs them. It
        // shifts nothing, stores nothing and requests no memory or special action. CMAR still
        // advances by one.
        mir = 0xFFFFFFFFFFull;
    }
    m.MIR = mir;
    const unsigned lsrc = bits(mir, 0, 3);
    const unsigned rsrc = bits(mir, 4, 7);
    const unsigned aluf = bits(mir, 8, 10);
    const unsigned shft = bits(mir, 11, 13);
    const unsigned sdst = bits(mir, 14, 17);
    const unsigned memc = bits(mir, 18, 19);
    const unsigned seq = bits(mir, 20, 23);
    const unsigned cond = bits(mir, 24, 26);
    unsigned spec = bits(mir, 27, 30);
    const unsigned adrs = bits(mir, 31, 39);

    sequencer(mir, seq, cond, adrs);     // 2
    lbusPhase(lsrc, spec);               // 3
    // R bus after L bus, so that RBUS 11 overriding SPEC cannot change the SPEC 5 copy onto IOBUS.
    rbusPhase(mir, rsrc, adrs, spec);    // 4
    transferPhase(memc);                 // 5
    aluPhase(aluf, spec);                // 6
    shifterPhase(shft, spec);            // 7
    storePhase(sdst);                    // 8
    specialPhase(spec);                  // 9
}

std::string machineDifferences(const MachineState& a, const MachineState& b) {
    std::ostringstream out;
    // Indices print in hexadecimal too.
    out << std::hex << std::uppercase;
    // `index` -1 for a single field, else the element of an array.
    auto check = [&](const char* name, int index, uint64_t x, uint64_t y) {
        if (x == y) return;
        out << name;
        if (index >= 0) out << '[' << index << ']';
        out << ' ' << x << ' ' << y << '\n';
    };
    for (int n = 0; n < 8; ++n) check("R", n, a.R[n], b.R[n]);
    check("PC", -1, a.PC, b.PC);
    check("IR", -1, a.IR, b.IR);
    check("MAR", -1, a.MAR, b.MAR);
    check("FSR", -1, a.FSR, b.FSR);
    check("C", -1, a.C, b.C);
    check("LBUS", -1, a.LBUS, b.LBUS);
    check("RBUS", -1, a.RBUS, b.RBUS);
    check("ABUS", -1, a.ABUS, b.ABUS);
    check("SBUS", -1, a.SBUS, b.SBUS);
    check("IOBUS", -1, a.IOBUS, b.IOBUS);
    check("ZER", -1, a.ZER, b.ZER);
    check("NEG", -1, a.NEG, b.NEG);
    check("CRY", -1, a.CRY, b.CRY);
    check("OVR", -1, a.OVR, b.OVR);
    check("CZ", -1, a.CZ, b.CZ);
    check("T", -1, a.T, b.T);
    // CMAR is cast through uint32_t so that a negative address prints as 32 bits, e.g. -1 as
    // FFFFFFFF.
    check("CMAR", -1, uint32_t(a.CMAR), uint32_t(b.CMAR));
    check("MIR", -1, a.MIR, b.MIR);
    check("cmarStackDepth", -1, uint64_t(a.cmarStackDepth), uint64_t(b.cmarStackDepth));
    // Only entries below both depths are compared. cmarStackLimit bounds the loop even if a depth
    // exceeds the array.
    for (int k = 0; k < a.cmarStackDepth && k < b.cmarStackDepth && k < cmarStackLimit; ++k)
        check("cmarStack", k, uint32_t(a.cmarStack[k]), uint32_t(b.cmarStack[k]));
    check("memState", -1, a.memState, b.memState);
    check("ioState", -1, a.ioState, b.ioState);
    // Compared only as true or false, not by stored value.
    check("stopRequest", -1, a.stopRequest != 0, b.stopRequest != 0);
    check("cardFileOpen", -1, a.cardFileOpen, b.cardFileOpen);
    check("printerFileOpen", -1, a.printerFileOpen, b.printerFileOpen);
    // One loop covers both memories, so CM and MM must both hold memoryWords words.
    for (int k = 0; k < memoryWords; ++k) {
        check("CM", k, a.CM[k], b.CM[k]);
        check("MM", k, a.MM[k], b.MM[k]);
    }
    return out.str();
}
