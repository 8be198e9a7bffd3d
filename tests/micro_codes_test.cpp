// The codes of the fields and the targets a word names (machine/micro_codes.h,
// machine/targets.h), checked against the engine and against the rules
// written out here once more: which codes the engine reports as undefined,
// and which targets each SEQ code can reach.
#include <gtest/gtest.h>

#include <optional>

#include "machine/micro_codes.h"
#include "machine/targets.h"
#include "tests/engine_fixture.h"

namespace {

// A word whose field `f` holds `code`, set up so that only an undefined code
// can give error 1: LSRC 12 finds a pending read, ALUF 5 finds ADD in IR,
// and COND is looked at by a branch.
uint64_t wordWithCode(FieldId f, unsigned code) {
    Micro m;
    switch (f) {
        case FieldId::LSRC: m.LSRC = code; break;
        case FieldId::RSRC: m.RSRC = code; break;
        case FieldId::ALUF: m.ALUF = code; break;
        case FieldId::SHFT: m.SHFT = code; break;
        case FieldId::SDST: m.SDST = code; break;
        case FieldId::MEMC: m.MEMC = code; break;
        case FieldId::SEQ: m.SEQ = code; break;
        case FieldId::COND:
            m.SEQ = SeqBranchIfTrue;
            m.COND = code;
            break;
        case FieldId::SPEC: m.SPEC = code; break;
        case FieldId::ADRS: m.ADRS = code; break;
    }
    return encode(m);
}

// Every code of every field: the engine reports error 1 for it exactly when
// the table says it is undefined; and the defined ones without a name are
// RSRC 10 and 11 alone.
TEST_F(EngineTest, UndefinedCodesAreWhatTheEngineReports) {
    for (int i = 0; i < fieldCount; ++i) {
        const FieldId f = FieldId(i);
        if (f == FieldId::ADRS) continue;
        for (unsigned code = 0; code <= fieldMaxCode(f); ++code) {
            SCOPED_TRACE(testing::Message() << layoutOf(f).name << " " << code);
            initRegisters();
            machine.CMAR = 0x100;
            machine.memState = MemRead;   // for LSRC 12 (MAR 0)
            machine.IR = 0x0000;          // ALUF 5: ADD; a plain I/O code for SPEC 7
            machine.stopRequest = false;
            output();
            step(wordWithCode(f, code));
            const bool reported = output().find(undefinedCodeReport) != std::string::npos;
            EXPECT_EQ(reported, !codeDefined(f, code));
            const bool nameless = codeName(f, code) == nullptr;
            const bool rsrcWithoutName = f == FieldId::RSRC && (code == RsrcAdrs || code == RsrcConstant);
            EXPECT_EQ(nameless, !codeDefined(f, code) || rsrcWithoutName);
            if (!nameless) {
                EXPECT_EQ(findCode(f, codeName(f, code)), int(code));
            }
        }
    }
}

// Which targets each SEQ code reaches from a word at `address`, written out
// as the rules of the microassembler's manual.
bool reachable(unsigned seq, int64_t target, int32_t address) {
    if (target < 0) return false;
    const int64_t page = address & ~0x1FF;
    switch (seq) {
        case 0:
        case 1: return target <= 0xFFF;
        case 3:
        case 4:
        case 8: return target >= page && target <= page + 0x1FF;
        case 5: return target <= 0xFF0 && target % 0x10 == 0;
        case 6: return target <= 0xFF3 && (target & 0xC) == 0;
        case 7: return target <= 0xFC3 && (target & 0x3C) == 0;
        default: return false;
    }
}

// Every SEQ code and every target from -1 to 1FFF, from words in both pages:
// the encoding exists exactly for the reachable targets, sets only the bits
// of the operand, and decodes (as the sequencer and the disassembler decode)
// to the target again.
TEST(MicroTargets, EncodingReachesExactlyTheReachableTargets) {
    for (unsigned seq = 0; seq < 16; ++seq) {
        for (const int32_t address : {0x000, 0x1FF, 0x200, 0x345}) {
            for (int64_t target = -1; target <= 0x1FFF; ++target) {
                const std::optional<uint64_t> bits = targetBits(seq, target, address);
                const bool encodes = bits.has_value();
                const uint64_t word = placeField(FieldId::SEQ, seq) | bits.value_or(0);
                const bool right = encodes == reachable(seq, target, address) &&
                                   (!encodes || ((*bits & ~seqOperandMask(seq)) == 0 &&
                                                 namedTarget(word, address) == std::optional<int32_t>(int32_t(target))));
                if (!right) {
                    ADD_FAILURE() << "SEQ " << seq << " at " << std::hex << address << " to " << target
                                  << (encodes ? ": encoded as " : ": not encoded") << (encodes ? *bits : 0);
                    return;
                }
            }
        }
    }
}

// The sequencer goes where namedTarget says: a jump and a taken branch to
// their targets, a dispatch to its base plus the IR field times its step.
TEST_F(EngineTest, SequencerGoesToTheNamedTargets) {
    struct Case {
        unsigned seq;
        int64_t target;
        uint16_t ir;
        int32_t next;
    };
    const Case cases[] = {
        {SeqJump, 0x2A5, 0, 0x2A5},
        {SeqCall, 0x3FF, 0, 0x3FF},
        {SeqBranchIfTrue, 0x05A, 0, 0x05A},          // COND ALWAYS below: taken
        {SeqDispatchOpcode, 0x230, 0xB000, 0x23B},   // IR bits 0-3: B
        {SeqDispatchIr45, 0x101, 0x0800, 0x109},     // IR bits 4-5: 2, step 4
        {SeqDispatchIr47, 0x343, 0x0F00, 0x37F},     // IR bits 4-7: F, step 4
        {SeqDispatchIr45, 0x8F3, 0x0C00, 0x8FF},     // bit 26: above 800, outside CM
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SEQ " << c.seq << " to " << std::hex << c.target);
        initRegisters();
        machine.CMAR = 0x010;
        machine.IR = c.ir;
        const std::optional<uint64_t> bits = targetBits(c.seq, c.target, machine.CMAR);
        ASSERT_TRUE(bits.has_value());
        uint64_t word = (idleMicroWord() & ~fieldMask(FieldId::SEQ) & ~seqOperandMask(c.seq)) |
                        placeField(FieldId::SEQ, c.seq) | *bits;
        if (seqOperandOf(c.seq) == SeqOperand::Branch) word |= placeField(FieldId::COND, CondAlways);
        step(word);
        EXPECT_EQ(machine.CMAR, c.next);
        if (seqOperandOf(c.seq) == SeqOperand::Dispatch) {
            EXPECT_EQ(dispatchTarget(word, c.ir), unsigned(c.next));
        }
    }
    output();
}

}  // namespace
