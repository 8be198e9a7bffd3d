// Where a microinstruction goes next, as its SEQ, COND and ADRS encode it:
// the target of a jump or call, the page target of a branch, the entries of
// a dispatch on IR, and which operands each SEQ code takes. Each is written
// here once, both ways: decoded for the sequencer and the data-path view,
// encoded for the microassembler (and the disassembler, which writes the
// operands back).
#pragma once

#include <cstdint>
#include <optional>

#include "machine/micro_codes.h"
#include "machine/word_format.h"

// ---- decoding ----

// CM is two pages of 512 words. A branch stays within the page of the word
// that branches: its target is that page's start plus ADRS.
constexpr int32_t cmPageSize = 0x200;
constexpr int32_t pageStart(int32_t address) { return address & ~(cmPageSize - 1); }
constexpr int32_t pageTargetOf(int32_t address, unsigned adrs) { return pageStart(address) + int32_t(adrs); }

// A jump or call: COND gives the address bits above ADRS, so the target has
// 12 bits (000-FFF), and only COND 0 and 1 reach CM.
constexpr int32_t jumpTargetOf(unsigned cond, unsigned adrs) { return int32_t(cond) * cmPageSize + int32_t(adrs); }

// The dispatches of SEQ 5, 6 and 7. Each goes to a base that the word's
// COND and ADRS give, plus its IR field times a step: SEQ 5 on IR bits 0-3
// with step 1 from (MIR bits 32-39) x 10; SEQ 6 on IR bits 4-5 and SEQ 7 on
// IR bits 4-7, both with step 4, from (MIR bits 31-37) x 10 or (MIR bits
// 31-35) x 40, plus MIR bits 38-39, plus 800 when bit 26 (the low bit of
// COND) is set.
constexpr unsigned dispatchBase(unsigned seq, unsigned cond, unsigned adrs) {
    const unsigned high = (cond & 1u) * 0x800;
    switch (seq) {
        case SeqDispatchOpcode: return (adrs & 0xFFu) * 0x10;
        case SeqDispatchIr45: return high + (adrs >> 2) * 0x10 + (adrs & 3u);
        default: return high + (adrs >> 4) * 0x40 + (adrs & 3u);   // SeqDispatchIr47
    }
}
// The IR field a dispatch adds, already times its step.
constexpr unsigned dispatchOffset(unsigned seq, uint16_t ir) {
    switch (seq) {
        case SeqDispatchOpcode: return wordField(ir, 0, 3);
        case SeqDispatchIr45: return wordField(ir, 4, 5) * 4;
        default: return wordField(ir, 4, 7) * 4;   // SeqDispatchIr47
    }
}
constexpr unsigned dispatchAddress(unsigned seq, unsigned cond, unsigned adrs, uint16_t ir) {
    return dispatchBase(seq, cond, adrs) + dispatchOffset(seq, ir);
}

// ---- operands ----

// What the operand of a SEQ item names, beside SEQ itself.
enum class SeqOperand : uint8_t {
    None,       // RETURN, NEXT (and the undefined codes)
    Jump,       // JUMP, CALL: a target, 000-FFF, in COND and ADRS
    Branch,     // BRT, BRF, BRF0: a condition in COND, then a target in the page, in ADRS
    Dispatch,   // DISP03, DISP45, DISP47: a base, in the dispatch bits of COND and ADRS
};

constexpr SeqOperand seqOperandOf(unsigned seq) {
    switch (seq) {
        case SeqJump:
        case SeqCall: return SeqOperand::Jump;
        case SeqBranchIfTrue:
        case SeqSkipIfTrue:
        case SeqRestartIfTrue: return SeqOperand::Branch;
        case SeqDispatchOpcode:
        case SeqDispatchIr45:
        case SeqDispatchIr47: return SeqOperand::Dispatch;
        default: return SeqOperand::None;
    }
}

// The bits that the operands of a SEQ item set: COND and ADRS for a jump or
// a branch; for a dispatch, the bits its base takes (SEQ 5 leaves COND and
// ADRS bit 31 free, SEQ 7 bits 36-37 and COND but its low bit).
constexpr uint64_t seqOperandMask(unsigned seq) {
    switch (seq) {
        case SeqDispatchOpcode: return bitsMask(32, 39);
        case SeqDispatchIr45: return bitsMask(26, 26) | bitsMask(31, 39);
        case SeqDispatchIr47: return bitsMask(26, 26) | bitsMask(31, 35) | bitsMask(38, 39);
        default:
            return seqOperandOf(seq) == SeqOperand::None ? 0 : fieldMask(FieldId::COND) | fieldMask(FieldId::ADRS);
    }
}

// The address the operand of a word's SEQ names, for a word at `address`:
// the target of a jump or call, page + ADRS of a branch, the base of a
// dispatch (its entry for an IR field of 0). None for the other SEQ codes.
constexpr std::optional<int32_t> namedTarget(uint64_t word, int32_t address) {
    const unsigned seq = fieldCode(word, FieldId::SEQ);
    const unsigned cond = fieldCode(word, FieldId::COND);
    const unsigned adrs = fieldCode(word, FieldId::ADRS);
    switch (seqOperandOf(seq)) {
        case SeqOperand::Jump: return jumpTargetOf(cond, adrs);
        case SeqOperand::Branch: return pageTargetOf(address, adrs);
        case SeqOperand::Dispatch: return int32_t(dispatchBase(seq, cond, adrs));
        case SeqOperand::None: break;
    }
    return std::nullopt;
}

// The CM address a dispatch word (SEQ 5-7) goes to while IR holds `ir`.
constexpr unsigned dispatchTarget(uint64_t word, uint16_t ir) {
    return dispatchAddress(fieldCode(word, FieldId::SEQ), fieldCode(word, FieldId::COND),
                           fieldCode(word, FieldId::ADRS), ir);
}

// ---- encoding ----

// The bits within seqOperandMask(seq) that make a word with this SEQ, at
// `address`, name `target` (as namedTarget gives it back); none when no
// such word names it: a jump beyond FFF, a branch out of its page, a
// dispatch base that the dispatch bits cannot hold. A branch's condition is
// not among these bits.
constexpr std::optional<uint64_t> targetBits(unsigned seq, int64_t target, int32_t address) {
    if (target < 0) return std::nullopt;
    const uint64_t t = uint64_t(target);
    uint64_t bits = 0;
    switch (seqOperandOf(seq)) {
        case SeqOperand::Jump:
            bits = placeField(FieldId::COND, t / cmPageSize) | placeField(FieldId::ADRS, t % cmPageSize);
            break;
        case SeqOperand::Branch:
            bits = placeField(FieldId::ADRS, t - uint64_t(pageStart(address)));
            break;
        case SeqOperand::Dispatch:
            // SEQ 5: the base over 10 in bits 32-39. SEQ 6 and 7: the 800
            // in bit 26, the rest over 10 (or 40) in ADRS from bit 31 on,
            // the two low bits in bits 38-39.
            if (seq == SeqDispatchOpcode) {
                bits = placeBits(32, 39, t >> 4);
            } else {
                const uint64_t rest = t & 0x7FF;   // below the 800 of bit 26
                bits = placeBits(26, 26, t >> 11) | placeBits(38, 39, t & 3) |
                       (seq == SeqDispatchIr45 ? placeBits(31, 37, rest >> 4) : placeBits(31, 35, rest >> 6));
            }
            break;
        case SeqOperand::None: return std::nullopt;
    }
    bits &= seqOperandMask(seq);
    // The encoding holds only when it decodes to the target: whatever the
    // fields cannot hold is lost above, and the decoding tells.
    const std::optional<int32_t> named = namedTarget(placeField(FieldId::SEQ, seq) | bits, address);
    if (!named || int64_t(*named) != target) return std::nullopt;
    return bits;
}
