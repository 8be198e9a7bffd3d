// Instruction sets: a microprogram's source declares the machine language
// its microcode carries out (.decode, .regs, .instr), and main-memory sources
// are then written in that language. Everything about an instruction's form
// lives here, once: its operand syntax, its encoding in one or two words, the
// matching of a program's operands, the encoding, the decoding of memory
// words back into instructions, and the check that the microprogram's
// dispatch leads every declared operation code to its microcode.
// The assembler, the disassembler and the data-path view all use it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "asm/load_file.h"

// One piece of an instruction's operand syntax ("Rb,w[(Ra)]"): a literal
// character, a register whose code fills field `field` ("Rb"), a value that
// fills it ("w", "nn"), or the start or end of a part that may be left out.
struct OperandPiece {
    enum Kind { Literal, Register, Value, OptionalStart, OptionalEnd };
    Kind kind;
    char c;   // the literal character, or the field's letter
};

// A field of an encoding: the bits of the pattern that hold one operand,
// most significant first. Bit k of the pattern is bit k of the first word
// (k < 16) or bit k - 16 of the second.
struct EncodingField {
    char letter;
    std::vector<int> bits;
};

struct InstructionDecl {
    std::string name;       // as declared ("LD")
    std::string operands;   // the operand syntax as declared, blanks removed ("Rb,w[(Ra)]")
    std::vector<OperandPiece> pieces;
    int words = 1;          // 1 or 2
    // The fixed bits: first word in bits 16-31, second word in bits 0-15.
    uint32_t fixedMask = 0;
    uint32_t fixedValue = 0;
    std::vector<EncodingField> fields;
    std::string label;      // the microcode that carries it out
    unsigned labelAddress = 0;
    int line = 0;           // of the declaration in its source

    // "LD Rb,w[(Ra)]": name and operand syntax.
    std::string form() const;
};

struct InstructionSet {
    std::string sourceName;               // the microprogram source that declares it
    std::vector<std::string> registers;   // register names by code
    std::vector<InstructionDecl> instructions;
    unsigned decodeAddress = 0;           // where the microcode dispatches on IR
    // For each value of a first word's top byte, the declarations whose
    // fixed bits there allow it (indices into `instructions`).
    std::vector<std::vector<uint16_t>> candidatesByTopByte;
};

// ---- declarations (in a microprogram source) ----

// Parses the text of a ".instr" line after the directive: NAME [OPERANDS] =
// PATTERN -> LABEL. Gives false and the problem for a malformed declaration.
// The label is kept as written; the caller resolves it.
bool parseInstructionDecl(std::string_view text, InstructionDecl& decl, std::string& problem);

// Parses the register names of a ".regs" line: codes 0, 1, ... in order.
bool parseRegisterNames(std::string_view text, std::vector<std::string>& names, std::string& problem);

// Problems of a whole declared set that its lines alone do not show: a form
// declared twice, register operands without ".regs", a register list too
// long for a register field, encodings that overlap. Each problem comes with
// the line of the declaration it concerns.
std::vector<std::pair<int, std::string>> checkDeclarations(const InstructionSet& set);

// Fills candidatesByTopByte; done once a set is complete.
void indexInstructionSet(InstructionSet& set);

// The dispatch check: for every first word a declaration covers (every
// value its fields can give IR bits 0-7, which are all the dispatches read),
// follows the sequencer from the decode address through the assembled CM
// words, as the machine would with that value in IR, and reports a
// declaration whose path does not reach its label. `labelNames` names CM
// addresses for the messages.
std::vector<std::pair<int, std::string>> checkDispatch(const InstructionSet& set, const MemoryImage& cm,
                                                       const std::map<unsigned, std::string>& labelNames);

// ---- programs (in a main-memory source) ----

// Whether `name` (any case) names an instruction: an instruction line
// begins with one. A line of data words cannot.
bool declaresInstruction(const InstructionSet& set, std::string_view name);

// Whether `name` (any case) is a register's name: it cannot be a label in
// a program, where a value operand would not tell the two apart.
bool namesRegister(const InstructionSet& set, std::string_view name);

// A program's instruction, matched against the forms of its name: the
// declaration and, by field letter, the register code or the value's
// expression text; `present` tells which optional parts were written.
struct MatchedInstruction {
    const InstructionDecl* decl = nullptr;
    std::map<char, unsigned> registers;
    std::map<char, std::string> values;
    std::map<char, bool> optionalFieldWritten;   // field letter -> its optional part was written
};

// Matches `operands` (blanks removed) against the forms declared for
// `name`. On failure gives false and a problem that names the operand.
bool matchInstruction(const InstructionSet& set, std::string_view name, std::string_view operands,
                      MatchedInstruction& match, std::string& problem);

// Encodes a matched instruction whose values have been evaluated (field
// letter -> value). Gives false and the problem for a value that does not
// fit its field, or an optional part written with the values that leaving
// it out gives.
bool encodeInstruction(const MatchedInstruction& match, const std::map<char, int64_t>& values,
                       std::vector<uint16_t>& words, std::string& problem);

// ---- memory words back into instructions ----

// The declaration a first word is, or nullptr: its fixed bits match and
// every register field holds a code that has a name.
const InstructionDecl* decodeFirstWord(const InstructionSet& set, uint16_t first);

// The instruction as source text, "LD R0,0300(R3)": values in hexadecimal
// with as many digits as their field needs; an optional part left out when
// its fields are all 0. `second` is used by two-word instructions only.
std::string instructionText(const InstructionSet& set, const InstructionDecl& decl, uint16_t first,
                            uint16_t second);

// The same from a first word alone: the fields of a second word are shown by
// their letters ("LD R0,w(R3)").
std::string instructionTextFromFirstWord(const InstructionSet& set, const InstructionDecl& decl,
                                         uint16_t first);

// What each word of a memory is, read from address 0 on: the first word of
// an instruction (its declaration), the second word of the one before, or
// data. A two-word instruction is taken only when its second word is present
// (`present`) and matches, and never across an address in `starts`, which
// are taken to begin an instruction (such as the one PC points at).
struct DecodedWord {
    const InstructionDecl* decl = nullptr;   // set on the first word of an instruction
    bool secondWord = false;
};
std::vector<DecodedWord> decodeMemory(const InstructionSet& set, const std::vector<uint16_t>& words,
                                      const std::vector<bool>& present, const std::vector<unsigned>& starts);
