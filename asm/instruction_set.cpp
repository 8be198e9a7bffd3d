/*
 * Parses and checks the ".instr" and ".regs" declarations of an instruction set and uses them in
 * both directions: matching and encoding a program's instructions, and decoding memory words back
 * into instruction text. An encoding pattern becomes fixedMask and fixedValue in a 32-bit form
 * with the first word in the high half, plus a list of pattern positions for each field letter;
 * the operand syntax becomes pieces that the Matcher walks recursively, trying both sides of each
 * optional part. decodeFirstWord finds nothing until indexInstructionSet has filled the top-byte
 * index. checkDispatch walks the microcode from the decode address for every setting of a
 * declaration's free opcode bits to confirm that each reaches the declared label.
 */
#include "asm/instruction_set.h"

#include <algorithm>
#include <set>

#include "asm/micro_syntax.h"
#include "machine/ir_fields.h"
#include "machine/micro_codes.h"
#include "machine/targets.h"
#include "machine/word_format.h"

namespace {

// CR counts as a blank, so a line that ends in CR trims like one that does not.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// Only lower-case letters are field letters, which leaves upper-case letters free as literal text
// in the operand syntax and "R" as the register marker.
bool isFieldLetter(char c) { return c >= 'a' && c <= 'z'; }
bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
// The characters of an expression: numbers, labels, + and -.
bool isExpressionChar(char c) { return isNameChar(c) || c == '+' || c == '-'; }
// Upper-cases ASCII letters only, without regard to locale.
char upperChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Removes spaces, tabs and CRs anywhere in the text, not just at the ends.
std::string withoutBlanks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (!isBlank(c)) out += c;
    }
    return out;
}

std::string trimmed(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && isBlank(text[first])) ++first;
    size_t last = text.size();
    while (last > first && isBlank(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

// Every name comparison here goes through this, so instruction and register names match in any mix
// of case.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upperChar(a[i]) != upperChar(b[i])) return false;
    }
    return true;
}

// Gives nullptr for a letter the encoding lacks; parseInstructionDecl refuses such declarations,
// so the render and decode code can follow the pointer.
const EncodingField* findField(const InstructionDecl& decl, char letter) {
    for (const EncodingField& f : decl.fields) {
        if (f.letter == letter) return &f;
    }
    return nullptr;
}

// Bit k of the pattern in the 32-bit form: the first word in bits 16-31.
uint32_t patternBit(int k) { return uint32_t(1) << (31 - k); }

// Reads a field's positions in pattern order, the first as most significant, so a split field is
// joined into one value; e.g. a field at pattern positions 12 and 13 reads bits 19 and 18 of
// combined, and with both set gives 3.
uint64_t fieldValue(const EncodingField& f, uint32_t combined) {
    uint64_t value = 0;
    for (int bit : f.bits) value = (value << 1) | ((combined & patternBit(bit)) != 0 ? 1u : 0u);
    return value;
}

// Hex digits to print a field: 5 to 8 bits give two digits, 9 bits give three.
int hexDigitsFor(const EncodingField& f) { return int(f.bits.size() + 3) / 4; }

// Pattern positions 0 to 15 belong to the first word, so such a field is known before the second
// word is read.
bool inFirstWord(const EncodingField& f) {
    return std::all_of(f.bits.begin(), f.bits.end(), [](int bit) { return bit < 16; });
}

// The operand syntax into pieces. Letters are field letters: "R" before one
// makes a register operand; a run of one letter ("nn") is a value operand.
bool parseOperandSyntax(std::string_view text, std::vector<OperandPiece>& pieces, std::string& problem) {
    bool inOptional = false;
    bool optionalHasField = false;
    std::set<char> used;
    // useField refuses a letter used twice and notes that the current optional part holds an
    // operand, which the check at ']' needs.
    auto useField = [&](char letter) {
        if (!used.insert(letter).second) {
            problem = "field '" + std::string(1, letter) + "' stands for two operands in '" + std::string(text) + "'";
            return false;
        }
        optionalHasField = true;
        return true;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '[') {
            if (inOptional) {
                problem = "an optional part cannot hold another: '" + std::string(text) + "'";
                return false;
            }
            inOptional = true;
            optionalHasField = false;
            pieces.push_back({OperandPiece::OptionalStart, c});
        } else if (c == ']') {
            if (!inOptional) {
                problem = "']' without '[' in '" + std::string(text) + "'";
                return false;
            }
            if (!optionalHasField) {
                problem = "an optional part must hold an operand: '" + std::string(text) + "'";
                return false;
            }
            inOptional = false;
            pieces.push_back({OperandPiece::OptionalEnd, c});
        } else if (c == 'R' && i + 1 < text.size() && isFieldLetter(text[i + 1])) {
            if (!useField(text[i + 1])) return false;
            pieces.push_back({OperandPiece::Register, text[i + 1]});
            ++i;
        } else if (isFieldLetter(c)) {
            if (!useField(c)) return false;
            while (i + 1 < text.size() && text[i + 1] == c) ++i;
            pieces.push_back({OperandPiece::Value, c});
        } else {
            // Literals are kept upper-case so the matcher can compare without case.
            pieces.push_back({OperandPiece::Literal, upperChar(c)});
        }
    }
    if (inOptional) {
        problem = "'[' without ']' in '" + std::string(text) + "'";
        return false;
    }
    // A value runs as far as the characters of an expression go, so what
    // follows it must be something else.
    for (size_t k = 0; k + 1 < pieces.size(); ++k) {
        if (pieces[k].kind != OperandPiece::Value) continue;
        size_t next = k + 1;
        // Brackets are looked through, so in "n[,m]" the literal "," is what follows n, and "nm"
        // or "n[m]" is refused because the value n would take m's text as well.
        while (next < pieces.size() && (pieces[next].kind == OperandPiece::OptionalStart ||
                                        pieces[next].kind == OperandPiece::OptionalEnd)) {
            ++next;
        }
        if (next >= pieces.size()) break;
        const OperandPiece& after = pieces[next];
        if (after.kind != OperandPiece::Literal || isExpressionChar(after.c)) {
            problem = "value '" + std::string(1, pieces[k].c) + "' in '" + std::string(text) +
                      "' must be followed by a sign such as ',' or '(' or end the operands";
            return false;
        }
    }
    return true;
}

// ---- matching a program's operands ----

struct MatchState {
    // The operands found so far on one path; each branch of the search works on its own copy.
    MatchedInstruction match;
    std::vector<char> openOptional;   // the fields of the optional part being matched
};

// Collects every complete parse of a program's operands against the declarations of one name, and,
// for the error message, the furthest position any attempt reached and what was expected there.
struct Matcher {
    Matcher(const InstructionSet& s, std::string_view t) : set(s), text(t) {}
    const InstructionSet& set;
    std::string_view text;
    size_t furthest = 0;
    // What would have let the furthest attempt go on, such as "','" or "a value"; a std::set keeps
    // each text once.
    std::set<std::string> expected;
    std::vector<MatchedInstruction> found;

    // A failure further on clears the older expectations and a failure behind the furthest point
    // is dropped, so the message names what the longest attempt needed next.
    void fail(size_t position, const std::string& what) {
        if (position > furthest) {
            furthest = position;
            expected.clear();
        }
        if (position == furthest) expected.insert(what);
    }

    // With registers R0 and R1 this gives "a register (R0 R1)".
    std::string registerList() const {
        std::string list;
        for (const std::string& name : set.registers) list += (list.empty() ? "" : " ") + name;
        return "a register (" + list + ")";
    }

    // Registers by code, longest names first, so that R10 is not taken as R1.
    std::vector<size_t> registerOrder() const {
        std::vector<size_t> order(set.registers.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // stable_sort keeps names of equal length in code order.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return set.registers[a].size() > set.registers[b].size(); });
        return order;
    }

    bool isRegisterName(std::string_view word) const {
        return std::any_of(set.registers.begin(), set.registers.end(),
                           [&](const std::string& name) { return sameIgnoringCase(name, word); });
    }

    // Tries pieces[i..] at `position`; every complete match is kept.
    void match(const InstructionDecl& decl, size_t i, size_t position, MatchState state) {
        const std::vector<OperandPiece>& pieces = decl.pieces;
        // A parse counts only if it used up the whole text; a shorter one records "the end" as
        // expected.
        if (i == pieces.size()) {
            if (position == text.size()) {
                state.match.decl = &decl;
                found.push_back(std::move(state.match));
            } else {
                fail(position, "the end");
            }
            return;
        }
        const OperandPiece& piece = pieces[i];
        switch (piece.kind) {
            case OperandPiece::Literal:
                if (position < text.size() && upperChar(text[position]) == piece.c) {
                    match(decl, i + 1, position + 1, std::move(state));
                } else {
                    fail(position, "'" + std::string(1, piece.c) + "'");
                }
                return;
            case OperandPiece::Register: {
                bool any = false;
                // The first name in longest-first order that matches here is the only one tried
                // further, because of the break below.
                for (size_t code : registerOrder()) {
                    const std::string& name = set.registers[code];
                    if (position + name.size() > text.size()) continue;
                    if (!sameIgnoringCase(text.substr(position, name.size()), name)) continue;
                    size_t end = position + name.size();
                    // A name that ends in a name character must not run into another one, so "R1"
                    // does not match the start of "R1X"; a name ending in another character may be
                    // followed by anything.
                    if (end < text.size() && isNameChar(text[end]) && isNameChar(name.back())) continue;
                    any = true;
                    MatchState next = state;
                    next.match.registers[piece.c] = unsigned(code);
                    match(decl, i + 1, end, std::move(next));
                    break;
                }
                if (!any) fail(position, registerList());
                return;
            }
            case OperandPiece::Value: {
                // A value takes every expression character greedily and never tries a shorter
                // length, which is why the syntax parser demands a non-expression literal after
                // each value.
                size_t end = position;
                while (end < text.size() && isExpressionChar(text[end])) ++end;
                std::string_view value = text.substr(position, end - position);
                // A register name is refused as a value, so with registers R0 to R7 the text "R3"
                // fits only a register operand.
                if (value.empty() || isRegisterName(value)) {
                    fail(position, "a value");
                    return;
                }
                state.match.values[piece.c] = std::string(value);
                match(decl, i + 1, end, std::move(state));
                return;
            }
            // Both ways are tried, with the part written and with it left out, so each optional
            // part doubles the attempts and both may end in found.
            case OperandPiece::OptionalStart: {
                size_t end = i + 1;
                while (pieces[end].kind != OperandPiece::OptionalEnd) ++end;
                // Written: its fields are marked as written.
                MatchState written = state;
                for (size_t k = i + 1; k < end; ++k) {
                    if (pieces[k].kind == OperandPiece::Register || pieces[k].kind == OperandPiece::Value) {
                        written.match.optionalFieldWritten[pieces[k].c] = true;
                    }
                }
                match(decl, i + 1, position, std::move(written));
                // Left out: its fields are 0.
                for (size_t k = i + 1; k < end; ++k) {
                    // A left-out part gives its register the code 0 and its value the text "0", so
                    // encoding finds a value for every field.
                    if (pieces[k].kind == OperandPiece::Register) state.match.registers[pieces[k].c] = 0;
                    if (pieces[k].kind == OperandPiece::Value) state.match.values[pieces[k].c] = "0";
                    if (pieces[k].kind == OperandPiece::Register || pieces[k].kind == OperandPiece::Value) {
                        state.match.optionalFieldWritten[pieces[k].c] = false;
                    }
                }
                // end + 1 moves past the OptionalEnd.
                match(decl, end + 1, position, std::move(state));
                return;
            }
            // Reached only on the written path, where the part's end is simply passed.
            case OperandPiece::OptionalEnd:
                match(decl, i + 1, position, std::move(state));
                return;
        }
    }
};

// Joins as "a, b or c"; the set has already sorted the items and dropped repeats.
std::string joinedAlternatives(const std::set<std::string>& items) {
    std::string text;
    size_t k = 0;
    for (const std::string& item : items) {
        if (k > 0) text += k + 1 == items.size() ? " or " : ", ";
        text += item;
        ++k;
    }
    return text;
}

// The operand (the text between commas) around `position`.
std::string operandAround(std::string_view text, size_t position) {
    // E.g. in "R1,5x,R2", position 4 gives "5x"; a position on a comma starts the piece at that
    // comma, so position 5 gives ",R2".
    size_t start = text.rfind(',', position == 0 ? 0 : position - 1);
    start = (start == std::string_view::npos || position == 0) ? 0 : start + 1;
    if (position < text.size() && text[position] == ',') start = position;
    size_t end = text.find(',', position + 1);
    if (end == std::string_view::npos) end = text.size();
    return std::string(text.substr(start, end - start));
}

// The word of the text at `position`: a run of expression characters, or
// the one character there.
std::string wordAt(std::string_view text, size_t position) {
    size_t end = position;
    while (end < text.size() && isExpressionChar(text[end])) ++end;
    if (end == position) end = position + 1;
    return std::string(text.substr(position, end - position));
}

// Every declared form of the name, separated by "; ", for the error messages.
std::string formsOf(const InstructionSet& set, std::string_view name) {
    std::string forms;
    for (const InstructionDecl& decl : set.instructions) {
        if (!sameIgnoringCase(decl.name, name)) continue;
        if (!forms.empty()) forms += "; ";
        forms += decl.form();
    }
    return forms;
}

// ---- the dispatch check ----

// An address with the label at or before it: "0AC (getc+2)".
std::string addressName(unsigned address, const std::map<unsigned, std::string>& labelNames) {
    // E.g. with a label getc at 0A8, address 0AC gives "0AC (getc+4)"; an address below every
    // label is written bare.
    std::string text = hexText(address, 3);
    auto after = labelNames.upper_bound(address);
    if (after == labelNames.begin()) return text;
    --after;
    text += " (" + after->second;
    const unsigned offset = address - after->first;
    if (offset != 0) text += "+" + hexText(offset, offset < 0x10 ? 1 : offset < 0x100 ? 2 : 3);
    return text + ")";
}

// Follows the sequencer from the decode address with `ir` in IR. Gives an
// empty text when the path reaches the label, else why it does not.
std::string followDispatch(const InstructionDecl& decl, unsigned decodeAddress, uint16_t ir, const MemoryImage& cm,
                           const std::map<unsigned, std::string>& labelNames) {
    unsigned address = decodeAddress;
    std::vector<unsigned> stack;
    // seen holds the address, IR and stack contents of each step; meeting one again means the path
    // would repeat forever.
    std::set<std::vector<unsigned>> seen;
    std::string via;           // where the last dispatch went, for the messages
    bool dispatched = false;   // the step before was that dispatch
    auto at = [&](unsigned a) { return addressName(a, labelNames); };
    auto after = [&] { return via.empty() ? std::string() : "after the dispatch to " + via + ", "; };
    while (true) {
        // Reaching the label ends the walk before the word there is looked at.
        if (address == decl.labelAddress) return "";
        auto word = cm.words.find(address);
        // A word beyond the limit or missing from the image ends the path; the message blames the
        // dispatch when that was the step just taken.
        if (address > memoryLimit || word == cm.words.end()) {
            const std::string where = hexText(address, 3) + ", which holds no microinstruction";
            return dispatched ? "the dispatch leads to " + where : after() + "the microcode goes to " + where;
        }
        dispatched = false;
        std::vector<unsigned> state{address, ir};
        state.insert(state.end(), stack.begin(), stack.end());
        if (!seen.insert(state).second) return after() + "the microcode loops at " + at(address);

        const uint64_t m = word->second;
        const unsigned seq = fieldCode(m, FieldId::SEQ);
        const unsigned cond = fieldCode(m, FieldId::COND);
        const unsigned adrs = fieldCode(m, FieldId::ADRS);
        // RSRC 11 takes COND, SPEC and ADRS as its constant: no special function.
        const unsigned spec = fieldCode(m, FieldId::RSRC) == RsrcConstant ? SpecNothing : fieldCode(m, FieldId::SPEC);
        // Loading IR anew makes the rest of the path depend on another instruction, so the walk
        // stops there as a failure.
        if (spec == SpecLoadIR) return after() + "IR is loaded anew at " + at(address);

        unsigned next = address + 1;
        switch (seq) {
            case SeqNext: break;
            case SeqJump: next = unsigned(jumpTargetOf(cond, adrs)); break;
            case SeqCall:
                // A call pushes address + 1, and the stack may hold at most cmarStackLimit
                // entries.
                if (stack.size() == unsigned(cmarStackLimit)) return after() + "the CMAR stack overflows at " + at(address);
                stack.push_back(address + 1);
                next = unsigned(jumpTargetOf(cond, adrs));
                break;
            case SeqReturn:
                if (stack.empty()) return after() + "the microcode returns at " + at(address);
                next = stack.back();
                stack.pop_back();
                break;
            case SeqBranchIfTrue:
            case SeqSkipIfTrue:
            case SeqRestartIfTrue:
                // A condition depends on machine state the walk does not model, so only the
                // always-true condition can be followed.
                if (cond != CondAlways) {
                    const char* name = codeName(FieldId::COND, cond);
                    return after() + "the microcode branches on " +
                           (name != nullptr ? std::string(name) : "COND " + std::to_string(cond)) + " at " +
                           at(address);
                }
                // Branch goes page-relative through ADRS, skip goes on to address + 1, restart
                // goes to address 0.
                next = seq == SeqBranchIfTrue ? unsigned(pageTargetOf(int32_t(address), adrs))
                       : seq == SeqSkipIfTrue ? address + 1
                                              : 0;
                break;
            case SeqDispatchOpcode:
            case SeqDispatchIr45:
            case SeqDispatchIr47:
                // The dispatch address depends on IR, which is why checkDispatch runs the walk
                // once for each IR pattern.
                next = dispatchAddress(seq, cond, adrs, ir);
                // via remembers where the last dispatch went, so later failures can say they came
                // after it.
                via = at(next);
                dispatched = true;
                break;
            default:
                return after() + "SEQ " + std::to_string(seq) + " at " + at(address) + " is undefined";
        }
        // The special functions that step IR's register fields act after the
        // sequencer: the next dispatch sees the stepped field.
        if (spec == SpecStepIr45) ir = irFieldStepped(ir, 4, 1);
        if (spec == SpecStepIr67) ir = irFieldStepped(ir, 6, 1);
        if (spec == SpecBackIr67) ir = irFieldStepped(ir, 6, 3);
        address = next;
    }
}

// Writes the operands from combined; when the second word is not known, each field with bits there
// is written as its letter instead of a value.
void renderPieces(std::string& text, const InstructionSet& set, const InstructionDecl& decl, uint32_t combined,
                  bool secondKnown) {
    const std::vector<OperandPiece>& pieces = decl.pieces;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const OperandPiece& piece = pieces[i];
        switch (piece.kind) {
            case OperandPiece::Literal: text += piece.c; break;
            case OperandPiece::Register:
            case OperandPiece::Value: {
                const EncodingField* f = findField(decl, piece.c);
                if (!secondKnown && !inFirstWord(*f)) {
                    text += piece.c;
                    break;
                }
                uint64_t value = fieldValue(*f, combined);
                if (piece.kind == OperandPiece::Register) {
                    // A register code beyond the ".regs" list is written as "R" followed by the
                    // field letter.
                    text += value < set.registers.size() ? set.registers[value] : "R" + std::string(1, piece.c);
                } else {
                    text += hexText(value, hexDigitsFor(*f));
                }
                break;
            }
            case OperandPiece::OptionalStart: {
                // Left out when every field in it is known to be 0.
                size_t end = i + 1;
                bool leaveOut = true;
                for (; pieces[end].kind != OperandPiece::OptionalEnd; ++end) {
                    if (pieces[end].kind == OperandPiece::Literal) continue;
                    const EncodingField* f = findField(decl, pieces[end].c);
                    if ((!secondKnown && !inFirstWord(*f)) || fieldValue(*f, combined) != 0) leaveOut = false;
                }
                // Setting i to the OptionalEnd skips the part, and the loop's ++i moves past it.
                if (leaveOut) i = end;
                break;
            }
            case OperandPiece::OptionalEnd: break;
        }
    }
}

std::string renderInstruction(const InstructionSet& set, const InstructionDecl& decl, uint32_t combined,
                              bool secondKnown) {
    std::string text = decl.name;
    if (!decl.pieces.empty()) {
        text += ' ';
        renderPieces(text, set, decl, combined, secondKnown);
    }
    return text;
}

// False when a known register field holds a code with no name; decoding then refuses that
// declaration for the word, so every decoded register can be written by name.
bool registersNamed(const InstructionSet& set, const InstructionDecl& decl, uint32_t combined, bool secondKnown) {
    for (const OperandPiece& piece : decl.pieces) {
        if (piece.kind != OperandPiece::Register) continue;
        const EncodingField* f = findField(decl, piece.c);
        if (!secondKnown && !inFirstWord(*f)) continue;
        if (fieldValue(*f, combined) >= set.registers.size()) return false;
    }
    return true;
}

}  // namespace

// E.g. name ADD with operands "Ra,Rb" gives "ADD Ra,Rb"; with no operands the name alone.
std::string InstructionDecl::form() const { return operands.empty() ? name : name + " " + operands; }

bool parseInstructionDecl(std::string_view text, InstructionDecl& decl, std::string& problem) {
    const std::string shape = "NAME [OPERANDS] = ENCODING -> LABEL";
    size_t equals = text.find('=');
    // The arrow is looked for from the first "=" on, so the head, the pattern and the label are
    // split at the first "=" and the first "->" after it.
    size_t arrow = text.find("->", equals == std::string_view::npos ? 0 : equals);
    if (equals == std::string_view::npos || arrow == std::string_view::npos) {
        problem = ".instr takes " + shape;
        return false;
    }
    std::string head = trimmed(text.substr(0, equals));
    size_t nameEnd = 0;
    while (nameEnd < head.size() && !isBlank(head[nameEnd])) ++nameEnd;
    decl.name = head.substr(0, nameEnd);
    if (decl.name.empty()) {
        problem = ".instr takes " + shape + ": the name is missing";
        return false;
    }
    if (!std::all_of(decl.name.begin(), decl.name.end(), isNameChar) || (decl.name[0] >= '0' && decl.name[0] <= '9')) {
        problem = "instruction name '" + decl.name + "' must be letters, digits and _, beginning with a letter";
        return false;
    }
    // The operands are kept without blanks, so "Ra, n" and "Ra,n" declare the same form and
    // compare equal in the duplicate check.
    decl.operands = withoutBlanks(head.substr(nameEnd));
    if (!parseOperandSyntax(decl.operands, decl.pieces, problem)) return false;

    std::string pattern = withoutBlanks(text.substr(equals + 1, arrow - equals - 1));
    for (char c : pattern) {
        if (c != '0' && c != '1' && !isFieldLetter(c)) {
            problem = "the encoding of " + decl.form() + " may hold 0, 1 and lower-case field letters, not '" +
                      std::string(1, c) + "'";
            return false;
        }
    }
    // 16 characters declare a one-word instruction and 32 a two-word one, so words is 1 or 2.
    if (pattern.size() != 16 && pattern.size() != 32) {
        problem = "the encoding of " + decl.form() + " has " + std::to_string(pattern.size()) +
                  " bits: 16 for one word, 32 for two";
        return false;
    }
    decl.words = int(pattern.size() / 16);
    // E.g. "0001aaaabbbbnnnn": positions 0 to 3 give fixedMask F0000000 and fixedValue 10000000,
    // and letter a gets positions 4 to 7 in order.
    for (int k = 0; k < int(pattern.size()); ++k) {
        char c = pattern[size_t(k)];
        if (c == '0' || c == '1') {
            decl.fixedMask |= patternBit(k);
            if (c == '1') decl.fixedValue |= patternBit(k);
            continue;
        }
        // A letter may stand in several separate places; its positions are appended in pattern
        // order, the order fieldValue and encodeInstruction read them in.
        auto field = std::find_if(decl.fields.begin(), decl.fields.end(),
                                  [&](const EncodingField& f) { return f.letter == c; });
        if (field == decl.fields.end()) {
            decl.fields.push_back({c, {}});
            field = decl.fields.end() - 1;
        }
        field->bits.push_back(k);
    }
    // Every operand letter must have bits and every bit letter must come from an operand, so
    // encoding never meets a field without a value.
    for (const OperandPiece& piece : decl.pieces) {
        if ((piece.kind == OperandPiece::Register || piece.kind == OperandPiece::Value) &&
            findField(decl, piece.c) == nullptr) {
            problem = "operand field '" + std::string(1, piece.c) + "' of " + decl.form() +
                      " has no bits in the encoding";
            return false;
        }
    }
    for (const EncodingField& f : decl.fields) {
        bool given = std::any_of(decl.pieces.begin(), decl.pieces.end(), [&](const OperandPiece& piece) {
            return (piece.kind == OperandPiece::Register || piece.kind == OperandPiece::Value) &&
                   piece.c == f.letter;
        });
        if (!given) {
            problem = "encoding field '" + std::string(1, f.letter) + "' of " + decl.form() + " is given by no operand";
            return false;
        }
    }

    decl.label = trimmed(text.substr(arrow + 2));
    if (decl.label.empty() || decl.label.find_first_of(" \t") != std::string::npos) {
        problem = ".instr takes " + shape + ": one label after '->'";
        return false;
    }
    return true;
}

// Names are separated by any mix of blanks and commas; a name's place in the list is its register
// code, from 0.
bool parseRegisterNames(std::string_view text, std::vector<std::string>& names, std::string& problem) {
    names.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i]) || text[i] == ',') {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && !isBlank(text[i]) && text[i] != ',') ++i;
        std::string name(text.substr(start, i - start));
        if (!std::all_of(name.begin(), name.end(), isNameChar) || (name[0] >= '0' && name[0] <= '9')) {
            problem = "register name '" + name + "' must be letters, digits and _, beginning with a letter";
            return false;
        }
        // Duplicates are found without regard to case because matching ignores case, so "r1" and
        // "R1" could not be told apart.
        for (const std::string& earlier : names) {
            if (sameIgnoringCase(earlier, name)) {
                problem = "register name '" + name + "' is given twice";
                return false;
            }
        }
        names.push_back(name);
    }
    if (names.empty()) {
        problem = ".regs takes the register names, for the codes 0, 1, 2, ... in order";
        return false;
    }
    return true;
}

// Gives line and message pairs; each pair of declarations is compared once, and the problem is
// reported on the later one's line.
std::vector<std::pair<int, std::string>> checkDeclarations(const InstructionSet& set) {
    std::vector<std::pair<int, std::string>> problems;
    const std::vector<InstructionDecl>& all = set.instructions;
    for (size_t j = 0; j < all.size(); ++j) {
        const InstructionDecl& d = all[j];
        bool hasRegister = std::any_of(d.pieces.begin(), d.pieces.end(),
                                       [](const OperandPiece& p) { return p.kind == OperandPiece::Register; });
        // Register operands need ".regs"; without it no register code has a name.
        if (hasRegister && set.registers.empty()) {
            problems.emplace_back(d.line, d.form() + " has register operands, but no .regs names the registers");
        }
        for (size_t i = 0; i < j; ++i) {
            const InstructionDecl& e = all[i];
            // Same name and same operand text is a duplicate whatever the encodings, and it is not
            // also reported as an overlap.
            if (sameIgnoringCase(e.name, d.name) && e.operands == d.operands) {
                problems.emplace_back(d.line, d.form() + " is already declared on line " + std::to_string(e.line));
                continue;
            }
            // The machine tells instructions apart by their first word.
            const uint32_t both = (d.fixedMask & e.fixedMask) >> 16;
            if ((((d.fixedValue ^ e.fixedValue) >> 16) & both) != 0) continue;
            const uint32_t example = ((d.fixedValue & d.fixedMask) | (e.fixedValue & e.fixedMask)) >> 16;
            problems.emplace_back(d.line, "the encoding of " + d.form() + " overlaps " + e.form() + " (line " +
                                              std::to_string(e.line) + "): both take " + hexText(example, 4));
        }
    }
    return problems;
}

// For each of the 256 top-byte values, lists in declaration order the declarations whose fixed
// bits in pattern positions 0 to 7 agree with it; the lists hold indices, so they must be built
// again after set.instructions changes.
void indexInstructionSet(InstructionSet& set) {
    set.candidatesByTopByte.assign(256, {});
    for (unsigned top = 0; top < 256; ++top) {
        for (size_t k = 0; k < set.instructions.size(); ++k) {
            const InstructionDecl& d = set.instructions[k];
            const uint32_t mask = (d.fixedMask >> 24) & 0xFF;
            if (((top ^ (d.fixedValue >> 24)) & mask) == 0) set.candidatesByTopByte[top].push_back(uint16_t(k));
        }
    }
}

std::vector<std::pair<int, std::string>> checkDispatch(const InstructionSet& set, const MemoryImage& cm,
                                                       const std::map<unsigned, std::string>& labelNames) {
    std::vector<std::pair<int, std::string>> problems;
    for (const InstructionDecl& decl : set.instructions) {
        // The bits 0-7 of the first word that the declaration leaves free.
        const unsigned fixedTop = (decl.fixedMask >> 24) & 0xFF;
        const unsigned freeTop = ~fixedTop & 0xFF;
        // base holds the first word's fixed bits with every free bit 0; only free bits of the top
        // byte are varied below.
        const uint16_t base = uint16_t((decl.fixedValue & decl.fixedMask) >> 16);
        // Every subset of the free bits, counting through them.
        unsigned subset = 0;
        do {
            // The free bits are top-byte positions, so the subset is shifted into bits 8 to 15 of
            // IR.
            const uint16_t ir = uint16_t(base | (subset << 8));
            std::string why = followDispatch(decl, set.decodeAddress, ir, cm, labelNames);
            if (!why.empty()) {
                problems.emplace_back(decl.line, decl.form() + " with IR " + hexText(ir, 4) + " does not reach '" +
                                                     decl.label + "' (" + hexText(decl.labelAddress, 3) +
                                                     "): " + why);
                // Only the first failing IR of each declaration is reported.
                break;
            }
            // Steps through every subset of freeTop in increasing order and comes back to 0 after
            // the last; e.g. freeTop 05 gives 0, 1, 4, 5 and then 0 ends the loop.
            subset = (subset - freeTop) & freeTop;
        } while (subset != 0);
    }
    return problems;
}

bool declaresInstruction(const InstructionSet& set, std::string_view name) {
    return std::any_of(set.instructions.begin(), set.instructions.end(),
                       [&](const InstructionDecl& d) { return sameIgnoringCase(d.name, name); });
}

bool namesRegister(const InstructionSet& set, std::string_view name) {
    return std::any_of(set.registers.begin(), set.registers.end(),
                       [&](const std::string& r) { return sameIgnoringCase(r, name); });
}

bool matchInstruction(const InstructionSet& set, std::string_view name, std::string_view operands,
                      MatchedInstruction& match, std::string& problem) {
    Matcher matcher(set, operands);
    for (const InstructionDecl& decl : set.instructions) {
        // Every declaration with this name is tried, so several forms of one name are told apart
        // by their operands.
        if (sameIgnoringCase(decl.name, name)) matcher.match(decl, 0, 0, MatchState{});
    }
    const std::string written = operands.empty() ? std::string(name) : std::string(name) + " " + std::string(operands);
    // Exactly one parse must remain; two or more is an ambiguity, reported with the first two
    // found.
    if (matcher.found.size() == 1) {
        match = std::move(matcher.found.front());
        return true;
    }
    if (matcher.found.size() > 1) {
        const InstructionDecl* a = matcher.found[0].decl;
        const InstructionDecl* b = matcher.found[1].decl;
        problem = "'" + written + "' fits both " + a->form() + " (line " + std::to_string(a->line) + ") and " +
                  b->form() + " (line " + std::to_string(b->line) + ")";
        return false;
    }
    const std::string forms = formsOf(set, name);
    const size_t at = matcher.furthest;
    // The message depends on where the furthest attempt stopped: at the end of the text the
    // operands are incomplete, with only "the end" expected there is surplus text, and otherwise
    // the operand around that position is named.
    if (at >= operands.size()) {
        problem = "'" + written + "' is incomplete: " + joinedAlternatives(matcher.expected) + " expected (" + forms + ")";
    } else if (matcher.expected == std::set<std::string>{"the end"}) {
        problem = "'" + written + "': unexpected '" + std::string(operands.substr(at)) + "' after the operands (" +
                  forms + ")";
    } else {
        problem = "operand '" + operandAround(operands, at) + "' of " + std::string(name) + ": " +
                  joinedAlternatives(matcher.expected) + " expected at '" + wordAt(operands, at) + "' (" + forms + ")";
    }
    return false;
}

bool encodeInstruction(const MatchedInstruction& match, const std::map<char, int64_t>& values,
                       std::vector<uint16_t>& words, std::string& problem) {
    const InstructionDecl& decl = *match.decl;
    // Starts from the fixed bits and ORs in each field's value, bit by bit.
    uint32_t combined = decl.fixedValue & decl.fixedMask;
    std::map<char, uint64_t> fieldValues;
    for (const EncodingField& f : decl.fields) {
        // A field of b bits takes 0 to 2^b - 1, so a 3-bit register field takes codes 0 to 7.
        const uint64_t limit = uint64_t(1) << f.bits.size();
        int64_t value = 0;
        auto reg = match.registers.find(f.letter);
        if (reg != match.registers.end()) {
            value = reg->second;
            if (uint64_t(value) >= limit) {
                problem = "register code " + std::to_string(value) + " does not fit in field " +
                          std::string(1, f.letter) + " of " + decl.form() + " (" + std::to_string(f.bits.size()) +
                          " bits)";
                return false;
            }
        } else {
            // values must hold an entry for each value field, or at() throws.
            value = values.at(f.letter);
            if (value < 0 || uint64_t(value) >= limit) {
                const std::string text = match.values.at(f.letter);
                problem = "operand value '" + text + "' of " + decl.name + " is outside " +
                          hexText(0, hexDigitsFor(f)) + "-" + hexText(limit - 1, hexDigitsFor(f)) + " (field " +
                          std::string(1, f.letter) + ")";
                return false;
            }
        }
        fieldValues[f.letter] = uint64_t(value);
        for (size_t k = 0; k < f.bits.size(); ++k) {
            // The field's k-th listed position gets bit size - 1 - k of the value, so the first
            // position is the most significant; e.g. 5 in a 3-bit field sets its first and third
            // positions.
            if ((uint64_t(value) >> (f.bits.size() - 1 - k)) & 1u) combined |= patternBit(f.bits[k]);
        }
    }
    // A written optional part must say something leaving it out does not:
    // the disassembler leaves out a part whose fields are all 0.
    const std::vector<OperandPiece>& pieces = decl.pieces;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].kind != OperandPiece::OptionalStart) continue;
        size_t end = i + 1;
        bool written = false;
        bool allZero = true;
        std::string part;
        for (; pieces[end].kind != OperandPiece::OptionalEnd; ++end) {
            const OperandPiece& p = pieces[end];
            if (p.kind == OperandPiece::Literal) {
                part += p.c;
                continue;
            }
            part += p.kind == OperandPiece::Register ? "R" + std::string(1, p.c) : std::string(1, p.c);
            auto w = match.optionalFieldWritten.find(p.c);
            written = written || (w != match.optionalFieldWritten.end() && w->second);
            allZero = allZero && fieldValues[p.c] == 0;
        }
        // Refused only when the part was written and each field in it is 0; a left-out part has
        // written false and passes.
        if (written && allZero) {
            problem = "'" + part + "' in " + decl.name + " with 0 in its field" + " means the same as leaving it out: leave it out";
            return false;
        }
        // Carries on after the OptionalEnd.
        i = end;
    }
    words.clear();
    // The first word is the high half of the combined form; a second word is added only for
    // two-word declarations.
    words.push_back(uint16_t(combined >> 16));
    if (decl.words == 2) words.push_back(uint16_t(combined & 0xFFFF));
    return true;
}

// Gives the first candidate, in declaration order, whose fixed first-word bits match and whose
// first-word register fields name declared registers; bits of the second word are not checked
// here.
const InstructionDecl* decodeFirstWord(const InstructionSet& set, uint16_t first) {
    if (set.candidatesByTopByte.empty()) return nullptr;
    for (uint16_t k : set.candidatesByTopByte[first >> 8]) {
        const InstructionDecl& d = set.instructions[k];
        if (((uint32_t(first) << 16 ^ d.fixedValue) & d.fixedMask & 0xFFFF0000u) != 0) continue;
        if (!registersNamed(set, d, uint32_t(first) << 16, false)) continue;
        return &d;
    }
    return nullptr;
}

std::string instructionText(const InstructionSet& set, const InstructionDecl& decl, uint16_t first,
                            uint16_t second) {
    return renderInstruction(set, decl, uint32_t(first) << 16 | second, true);
}

// With only the first word known, a two-word declaration's second-word fields are written as their
// letters.
std::string instructionTextFromFirstWord(const InstructionSet& set, const InstructionDecl& decl, uint16_t first) {
    return renderInstruction(set, decl, uint32_t(first) << 16, decl.words == 1);
}

// Walks up from address 0; a taken instruction moves the walk past all its words, so no word is
// both a second word and the start of an instruction. A two-word candidate is dropped, leaving its
// first word as data, when the next word is absent, is a given start, disagrees with the fixed
// bits of the second word or holds an unnamed register code.
std::vector<DecodedWord> decodeMemory(const InstructionSet& set, const std::vector<uint16_t>& words,
                                      const std::vector<bool>& present, const std::vector<unsigned>& starts) {
    const size_t count = words.size();
    std::vector<DecodedWord> decoded(count);
    std::vector<bool> isStart(count, false);
    // Start addresses outside the range are ignored.
    for (unsigned s : starts) {
        if (s < count) isStart[s] = true;
    }
    size_t a = 0;
    while (a < count) {
        if (!present[a]) {
            ++a;
            continue;
        }
        const InstructionDecl* d = decodeFirstWord(set, words[a]);
        if (d != nullptr && d->words == 2) {
            const bool secondFits = a + 1 < count && present[a + 1] && !isStart[a + 1];
            const uint32_t combined = uint32_t(words[a]) << 16 | (secondFits ? words[a + 1] : 0);
            if (!secondFits || ((combined ^ d->fixedValue) & d->fixedMask & 0xFFFF) != 0 ||
                !registersNamed(set, *d, combined, true)) {
                d = nullptr;
            }
        }
        if (d == nullptr) {
            ++a;
            continue;
        }
        decoded[a].decl = d;
        if (d->words == 2) decoded[a + 1].secondWord = true;
        a += size_t(d->words);
    }
    return decoded;
}
