/*
 * Turns memory images back into assembler source text. For a CM word, disassembleMicroWord writes
 * an item only for each field that differs from its idle code, and tracks in a bit mask which bits
 * the items accounted for, so that leftover COND or ADRS bits are written as raw fields.
 * disassembleImage wraps those words with ".org" lines, generated labels and address-and-word
 * comments, while disassembleProgram decodes a main-memory image through an instruction set,
 * letting decodeMemory decide where instructions start, and writes other words as data. Both align
 * their lines with padTo at fixed label and comment columns.
 */
#include "asm/disassembler.h"

#include <optional>
#include <vector>

#include "asm/micro_syntax.h"
#include "machine/micro_codes.h"
#include "machine/targets.h"

namespace {

// A code with no name in the field table is written as the field's layout name, "=" and the
// decimal code.
std::string codeText(FieldId f, unsigned code) {
    const char* name = codeName(f, code);
    return name != nullptr ? std::string(name) : std::string(layoutOf(f).name) + "=" + std::to_string(code);
}

// The address a word's SEQ operand names (namedTarget), as a CM address.
std::optional<unsigned> targetOf(uint64_t word, unsigned address) {
    // A word whose sequencer takes no target operand gives no address.
    const std::optional<int32_t> target = namedTarget(word, int32_t(address));
    if (!target) return std::nullopt;
    return unsigned(*target);
}

// Pads to the column, or adds one space when the text already reaches it, so a long label or item
// never runs into the next column.
void padTo(std::string& line, size_t column) {
    if (line.size() < column) line.append(column - line.size(), ' ');
    else line += ' ';
}

}  // namespace

std::string disassembleMicroWord(uint64_t word, unsigned address,
                                 const std::map<unsigned, std::string>& labels) {
    std::vector<std::string> items;
    // covered collects every bit the items account for; after the named items, COND or ADRS bits
    // outside it are written raw so that the text assembles back to the same word.
    uint64_t covered = 0;
    auto add = [&](std::string item, uint64_t mask) {
        items.push_back(std::move(item));
        covered |= mask;
    };
    auto targetText = [&](unsigned target) {
        auto found = labels.find(target);
        return found != labels.end() ? found->second : hexText(target, 3);
    };
    auto code = [&](FieldId f) { return fieldCode(word, f); };
    auto idle = [&](FieldId f) { return code(f) == layoutOf(f).idleCode; };

    if (!idle(FieldId::LSRC)) add("L=" + codeText(FieldId::LSRC, code(FieldId::LSRC)), fieldMask(FieldId::LSRC));

    unsigned rsrc = code(FieldId::RSRC);
    // Two RSRC codes draw other fields in as the value: ADRS as a three-digit address after "R=#",
    // or the constant after "R=##"; those fields are marked covered together with RSRC so they are
    // not written again.
    if (rsrc == RsrcAdrs) {
        add("R=#" + hexText(code(FieldId::ADRS), 3), fieldMask(FieldId::RSRC) | fieldMask(FieldId::ADRS));
    } else if (rsrc == RsrcConstant) {
        add("R=##" + hexText(microConstant(word), 4), fieldMask(FieldId::RSRC) | constantMask);
    } else if (!idle(FieldId::RSRC)) {
        // A named RSRC code follows "R="; an unnamed one uses the plain NAME=code form, without
        // the prefix.
        const char* name = codeName(FieldId::RSRC, rsrc);
        add(name != nullptr ? "R=" + std::string(name) : codeText(FieldId::RSRC, rsrc), fieldMask(FieldId::RSRC));
    }

    for (FieldId f : {FieldId::ALUF, FieldId::SHFT}) {
        if (!idle(f)) add(codeText(f, code(f)), fieldMask(f));
    }
    if (!idle(FieldId::SDST)) {
        unsigned sdst = code(FieldId::SDST);
        const char* name = codeName(FieldId::SDST, sdst);
        add(name != nullptr ? "S=" + std::string(name) : codeText(FieldId::SDST, sdst), fieldMask(FieldId::SDST));
    }
    if (!idle(FieldId::MEMC)) add(codeText(FieldId::MEMC, code(FieldId::MEMC)), fieldMask(FieldId::MEMC));

    // SPEC is skipped when the constant item has already claimed its bits; otherwise a non-idle
    // SPEC is an item of its own.
    if ((covered & fieldMask(FieldId::SPEC)) == 0 && !idle(FieldId::SPEC)) {
        add(codeText(FieldId::SPEC, code(FieldId::SPEC)), fieldMask(FieldId::SPEC));
    }

    unsigned seq = code(FieldId::SEQ);
    if (seq != layoutOf(FieldId::SEQ).idleCode) {
        std::string item = codeText(FieldId::SEQ, seq);
        // Only branch forms carry a condition item; any target follows, as a label when labels
        // names it, else as three hex digits.
        if (seqOperandOf(seq) == SeqOperand::Branch) {
            // A condition without a name is written as its code.
            unsigned cond = code(FieldId::COND);
            const char* name = codeName(FieldId::COND, cond);
            item += " " + (name != nullptr ? std::string(name) : std::to_string(cond));
        }
        std::optional<unsigned> target = targetOf(word, address);
        if (target) item += " " + targetText(*target);
        // The SEQ item covers its operand bits too, so a COND or ADRS used as condition or target
        // is not repeated raw below.
        add(item, fieldMask(FieldId::SEQ) | seqOperandMask(seq));
    }

    // Bits no item has written and that differ from the idle word: raw fields.
    if ((word & fieldMask(FieldId::COND) & ~covered) != 0) {
        add("COND=" + std::to_string(code(FieldId::COND)), fieldMask(FieldId::COND));
    }
    if ((word & fieldMask(FieldId::ADRS) & ~covered) != 0) {
        add("ADRS=" + hexText(code(FieldId::ADRS), 3), fieldMask(FieldId::ADRS));
    }

    // A word with every field idle and no stray bits is written as NOP.
    if (items.empty()) return "NOP";
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += ' ';
        text += item;
    }
    return text;
}

std::string disassembleImage(const MemoryImage& image) {
    constexpr size_t labelColumn = 8;
    constexpr size_t commentColumn = 48;
    constexpr size_t wordsPerLine = 8;

    std::string text = image.isMM ? ".mm\n" : ".cm\n";
    std::map<unsigned, std::string> labels;
    // Labels are made for CM images only: each target that lies inside the image gets "L" and the
    // target's three hex digits, and targets outside the image stay hex addresses.
    if (!image.isMM) {
        for (const auto& [address, word] : image.words) {
            std::optional<unsigned> target = targetOf(word, address);
            if (target && image.words.count(*target) != 0) labels[*target] = "L" + hexText(*target, 3);
        }
    }

    std::optional<unsigned> expected;   // the address that continues the current run
    std::string line;
    unsigned lineStart = 0;
    size_t lineWords = 0;
    auto flushMemoryLine = [&] {
        if (lineWords == 0) return;
        padTo(line, commentColumn);
        text += line + "; " + hexText(lineStart, 4) + "\n";
        line.clear();
        lineWords = 0;
    };
    for (const auto& [address, word] : image.words) {
        // The first word or a gap in the addresses ends the pending MM line and starts an ".org",
        // so every run begins at its true address.
        if (!expected || *expected != address) {
            flushMemoryLine();
            text += std::string(labelColumn, ' ') + ".org " + hexText(address, image.isMM ? 4 : 3) + "\n";
        }
        expected = address + 1;
        // MM words are packed up to eight a line with the line's first address as the comment;
        // each CM word gets a line of its own.
        if (image.isMM) {
            if (lineWords == 0) {
                line = std::string(labelColumn, ' ');
                lineStart = address;
            } else {
                line += ' ';
            }
            line += hexText(word, 4);
            if (++lineWords == wordsPerLine) flushMemoryLine();
            continue;
        }
        auto label = labels.find(address);
        // A label takes the label column and padTo keeps at least one space after it, even when it
        // is longer than the column.
        line = label != labels.end() ? label->second + ":" : "";
        padTo(line, labelColumn);
        line += disassembleMicroWord(word, address, labels);
        padTo(line, commentColumn);
        // The comment gives the address in three hex digits and the 40-bit word in ten.
        text += line + "; " + hexText(address, 3) + " " + hexText(word, 10) + "\n";
    }
    // The last MM line is still pending after the loop.
    flushMemoryLine();
    return text;
}

std::string disassembleProgram(const MemoryImage& image, const InstructionSet& set, const std::string& isaPath) {
    constexpr size_t labelColumn = 8;
    constexpr size_t commentColumn = 48;
    constexpr size_t wordsPerLine = 8;

    // Flat arrays over the whole main-memory range, indexed by address; present marks the words
    // the image holds, so gaps stay apart from words that hold 0.
    std::vector<uint16_t> words(memoryLimit + 1, 0);
    std::vector<bool> present(memoryLimit + 1, false);
    for (const auto& [address, word] : image.words) {
        words[address] = uint16_t(word);
        present[address] = true;
    }
    const std::vector<DecodedWord> decoded = decodeMemory(set, words, present, {});

    std::string text = ".mm\n" + std::string(labelColumn, ' ') + ".isa " + isaPath + "\n";
    std::string line;
    std::string comment;
    size_t dataWords = 0;
    auto flush = [&] {
        if (line.empty()) return;
        padTo(line, commentColumn);
        text += line + "; " + comment + "\n";
        line.clear();
        dataWords = 0;
    };
    std::optional<unsigned> expected;
    for (unsigned address = 0; address <= memoryLimit; ++address) {
        // The second word of a two-word instruction was written with its first, so it is passed
        // over here.
        if (!present[address] || decoded[address].secondWord) continue;
        if (!expected || *expected != address) {
            flush();
            text += std::string(labelColumn, ' ') + ".org " + hexText(address, 4) + "\n";
        }
        const InstructionDecl* decl = decoded[address].decl;
        if (decl != nullptr) {
            // An instruction always stands on its own line: pending data words are flushed before
            // it and the instruction right after.
            flush();
            // decodeMemory keeps a two-word declaration only when the next word is present, so
            // address + 1 holds a real word here.
            const uint16_t second = decl->words == 2 ? words[address + 1] : 0;
            line = std::string(labelColumn, ' ') + instructionText(set, *decl, words[address], second);
            comment = hexText(address, 4) + " " + hexText(words[address], 4);
            if (decl->words == 2) comment += " " + hexText(second, 4);
            flush();
            // expected skips the second word, so the address after it continues the run without a
            // new ".org".
            expected = address + unsigned(decl->words);
            continue;
        }
        // A data word; one that reads like an instruction's name gets a
        // leading 0, so that it stays a word.
        std::string word = hexText(words[address], 4);
        if (declaresInstruction(set, word)) word = "0" + word;
        if (dataWords == 0) {
            line = std::string(labelColumn, ' ') + word;
            comment = hexText(address, 4);
        } else {
            line += " " + word;
        }
        // A data line holds at most eight words, and its comment holds only the address of its
        // first word.
        if (++dataWords == wordsPerLine) flush();
        expected = address + 1;
    }
    flush();
    return text;
}
