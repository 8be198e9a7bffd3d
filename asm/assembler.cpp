/*
 * Assembles one source text into a memory image: control memory, one microinstruction per line, or
 * main memory, 16-bit words, when ".mm" is its first statement. assembleSource runs firstPass,
 * which defines labels, runs directives, gives every word its address and records WordLines in a
 * shared Assembly. secondPass then encodes those lines with the full label map, and for a
 * control-memory source finishDeclarations resolves and checks the declared instruction set
 * against the encoded microcode. A program that names a microprogram source with ".isa" assembles
 * that source through the same reader and matches its instructions in pass 1, so their lengths are
 * known before addresses move on. Problems collect across all steps and are sorted by line, and
 * any problem drops the image.
 */
#include "asm/assembler.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "asm/micro_syntax.h"
#include "machine/micro_codes.h"
#include "machine/targets.h"

// Two passes. The first splits every line into labels, a directive or the
// items of a word line, gives each word its address and collects the labels;
// the second, which knows every label, encodes the word lines.

namespace {

// Where a label points, and the line that defined it, so that a second definition can name the
// first one.
struct Label {
    unsigned address;
    int line;
};

// A source line that places words: one microinstruction (CM), one word per
// token (MM), or one instruction of the source's instruction set (MM).
struct WordLine {
    int line;
    // The address of the line's first word; its other words follow at consecutive addresses.
    unsigned address;
    std::vector<std::string> tokens;
    unsigned count = 1;           // words placed
    bool instruction = false;     // an instruction, matched in pass 1:
    // Filled by matchInstruction in pass 1 and read in pass 2 only when `instruction` is true.
    MatchedInstruction match;
    std::string written;          // the instruction as written, for messages
};

// A problem of one line; a microprogram source that ".isa" names brings its
// own messages, which follow.
struct Problem {
    int line;
    std::string text;
    // Messages of the nested assembly, already formatted, which are appended as they are after
    // this problem's own message.
    std::vector<std::string> nested;
};

// The declarations of a microprogram source, with the lines they stand on.
struct Declarations {
    InstructionSet set;
    std::string decodeExpression;   // as written after .decode
    // Zero means "not given": lines are counted from 1, so no real line is zero.
    int decodeLine = 0;
    int registersLine = 0;
};

// The state that pass 1, pass 2 and finishDeclarations share for one source; `reader` points at
// the caller's reader and is used only while assembleSource runs.
struct Assembly {
    std::string fileName;
    const SourceReader* reader = nullptr;
    std::map<std::string, Label> labels;
    std::vector<WordLine> wordLines;
    // Each occupied address and the line that placed it: this catches overlapping words and tells
    // finishDeclarations which addresses hold a microinstruction.
    std::map<unsigned, int> lineOfAddress;
    std::vector<Problem> errors;
    MemoryImage image;   // the words so far; isMM is set by a first statement ".mm"
    Declarations declared;                       // CM: the instruction set it declares
    std::shared_ptr<const InstructionSet> used;  // MM: the instruction set of ".isa"
    // Zero until ".isa" is accepted, so that a second ".isa" can name the line of the first.
    int isaLine = 0;
    bool isaFailed = false;                      // MM: the ".isa" source could not be used
    // Set by the first line that is not a directive, so that ".isa" is refused after labels have
    // been defined without the register check.
    bool programBegun = false;                   // MM: a label or word came
};

// Records the problem and lets assembly go on, so one run reports every problem it meets.
void fail(Assembly& as, int line, std::string problem) {
    as.errors.push_back(Problem{line, std::move(problem), {}});
}

// A comma counts as a blank, so "A,B" gives two tokens, and '\r' does too, so CRLF line ends leave
// nothing behind.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

bool isHexChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// An empty text is not hexadecimal, so an empty term or label never counts as a number.
bool allHex(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isHexChar);
}

std::string memoryName(const Assembly& as) { return memoryRangeText(as.image.isMM); }
std::string addressText(const Assembly& as, uint64_t address) {
    // Three hex digits for control-memory addresses, four for main memory.
    return hexText(address, as.image.isMM ? 4 : 3);
}

// Splits a line into tokens: a comment runs from ';' to the end of the line;
// blanks, tabs and commas separate tokens; blanks around '=' are dropped, so
// "L = PC" is the one token "L=PC".
std::vector<std::string> splitLine(std::string_view text) {
    // Anything after the first ';' is dropped before splitting, so a ';' inside an item also ends
    // the line.
    size_t comment = text.find(';');
    if (comment != std::string_view::npos) text = text.substr(0, comment);
    std::vector<std::string> tokens;
    bool joinNext = false;
    size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        std::string token(text.substr(start, i - start));
        // Trace of "L = PC": "L" is pushed; "=" begins with '=' and joins it, giving "L="; since
        // that ends in '=', joinNext makes "PC" join too, giving "L=PC". A '=' at the start of a
        // line has nothing to join and stays its own token.
        if (!tokens.empty() && (joinNext || token.front() == '=')) {
            tokens.back() += token;
        } else {
            tokens.push_back(token);
        }
        joinNext = tokens.back().back() == '=';
    }
    return tokens;
}

// ASCII letters, digits and '_', with a first character that is not a digit.
bool labelSyntax(std::string_view name) {
    if (name.empty()) return false;
    char first = name.front();
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Why `name` cannot be a label, or an empty text when it can.
std::string labelProblem(std::string_view name) {
    std::string quoted = "'" + std::string(name) + "'";
    // The hexadecimal test comes first, so a name such as "CAFE" is refused although its syntax
    // would fit a label: an expression would read it as a number.
    if (allHex(name)) return quoted + " cannot be a label: it reads as a hexadecimal number";
    if (!labelSyntax(name)) {
        return quoted + " is not a valid label (letters, digits and _, not beginning with a digit)";
    }
    return "";
}

// Evaluates an expression: hexadecimal numbers and labels joined by '+' and
// '-', without blanks ("TABLE+10"). On failure gives false and the problem.
bool evaluate(const Assembly& as, std::string_view text, int64_t& value, std::string& problem) {
    // Terms are split only at '+' and '-', so "TABLE+10" with TABLE at 20 gives 20 + 10 = 30
    // (hex). A leading sign or "A--B" leaves an empty term and fails. Labels come from as.labels
    // as they stand at the call, so in pass 1 only labels on earlier lines are known.
    value = 0;
    if (text.empty()) {
        problem = "a value is missing";
        return false;
    }
    size_t i = 0;
    int sign = 1;
    while (true) {
        size_t start = i;
        while (i < text.size() && text[i] != '+' && text[i] != '-') ++i;
        std::string_view term = text.substr(start, i - start);
        int64_t termValue = 0;
        if (term.empty()) {
            problem = "'" + std::string(text) + "' is no valid expression";
            return false;
        }
        if (allHex(term)) {
            // At most eight hex digits, so each number fits in 32 bits and stoull cannot overflow.
            if (term.size() > 8) {
                problem = "number '" + std::string(term) + "' is too long";
                return false;
            }
            termValue = int64_t(std::stoull(std::string(term), nullptr, 16));
        } else if (labelSyntax(term)) {
            auto found = as.labels.find(std::string(term));
            if (found == as.labels.end()) {
                problem = "undefined label '" + std::string(term) + "'";
                return false;
            }
            termValue = found->second.address;
        } else {
            problem = "'" + std::string(term) + "' is neither a hexadecimal number nor a label";
            return false;
        }
        value += sign * termValue;
        if (i >= text.size()) return true;
        // The operator after a term gives the sign of the next term; a text ending in '+' or '-'
        // fails on the empty term that follows.
        sign = text[i] == '+' ? 1 : -1;
        ++i;
    }
}

// A decimal field code 0-max, as the raw form "SEQ=9" writes it.
bool decimalCode(std::string_view text, unsigned max, unsigned& code) {
    // One or two digits only, so "09" gives 9 and "100" fails before the limit is even compared.
    if (text.empty() || text.size() > 2) return false;
    code = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        code = code * 10 + unsigned(c - '0');
    }
    return code <= max;
}

// ---- pass 1 ----

void defineLabel(Assembly& as, const std::string& name, unsigned address, int line) {
    // The checks run in order: syntax, then the register names of a used instruction set, then
    // duplicates. A duplicate keeps the first definition and names its line.
    std::string problem = labelProblem(name);
    if (!problem.empty()) {
        fail(as, line, problem);
        return;
    }
    // `used` can only be set before any label (".isa" is refused once programBegun is set), so in
    // a program with ".isa" every label meets this check.
    if (as.used && namesRegister(*as.used, name)) {
        fail(as, line, "'" + name + "' is a register of the instruction set and cannot be a label");
        return;
    }
    auto [entry, added] = as.labels.emplace(name, Label{address, line});
    if (!added) {
        fail(as, line, "label '" + name + "' is already defined on line " + std::to_string(entry->second.line));
    }
}

// The text of a line before its comment.
std::string_view withoutComment(std::string_view text) {
    size_t comment = text.find(';');
    return comment == std::string_view::npos ? text : text.substr(0, comment);
}

// What follows an instruction's name on its line: the labels before it are
// passed over.
std::string_view afterInstructionName(std::string_view text) {
    // Trace of "L1: L2:ADD R1, 5": "L1" and "L2" each end at a ':' and are passed over, "ADD" ends
    // at the blank, and " R1, 5" is returned.
    size_t i = 0;
    while (true) {
        while (i < text.size() && isBlank(text[i])) ++i;
        while (i < text.size() && !isBlank(text[i]) && text[i] != ':') ++i;
        if (i < text.size() && text[i] == ':') {
            ++i;   // a label: what follows its colon comes next
            continue;
        }
        return text.substr(i);
    }
}

// What follows a directive's name (up to a blank or '=') on its line.
std::string_view afterDirectiveName(std::string_view text) {
    // For ".instr=…" the scan stops at '=', so `rest` begins with '=' and the declaration text
    // keeps it.
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    while (i < text.size() && !isBlank(text[i]) && text[i] != '=') ++i;
    return text.substr(i);
}

// Reads the microprogram source that ".isa" names and takes its instruction
// set. The path is taken from the folder of the source being assembled.
void useInstructionSet(Assembly& as, const std::string& path, int line) {
    // A relative ".isa" path is taken from the folder of the assembling source; with no folder in
    // fileName it is used as written.
    std::filesystem::path folder = std::filesystem::path(as.fileName).parent_path();
    const std::string name = folder.empty() ? path : (folder / path).string();
    std::string bytes;
    if (!(*as.reader)(name, bytes)) {
        fail(as, line, "cannot read the instruction set source '" + name + "'");
        return;
    }
    // The named source goes through assembleSource with the same reader, so its messages come back
    // fully formatted and are nested under the ".isa" line.
    AssemblyResult micro = assembleSource(bytes, name, *as.reader);
    if (!micro.errors.empty()) {
        as.errors.push_back(Problem{line, "the instruction set source '" + name + "' has errors:", micro.errors});
        return;
    }
    if (micro.image.isMM) {
        fail(as, line, "'" + name + "' is a main-memory source: it declares no instruction set");
        return;
    }
    if (!micro.instructionSet) {
        fail(as, line, "'" + name + "' declares no instruction set (.instr)");
        return;
    }
    // Only a control-memory source without errors that declares instructions gets this far;
    // otherwise `used` stays empty and the caller sets isaFailed.
    as.used = micro.instructionSet;
}

// Handles the directives; gives the new address through `address`. `rest` is
// what follows the directive's name on its line, before the comment.
void directive(Assembly& as, const std::vector<std::string>& tokens, size_t first, int line,
               bool firstStatement, std::string_view rest, unsigned& address) {
    // Directive names are compared in upper case, so ".org" and ".ORG" are the same.
    std::string name = asciiUpper(tokens[first]);
    // A declaration's text may hold '=', which the items' splitting joins
    // to the directive's name: its name is what stands before that.
    if (name.starts_with(".INSTR=")) name = ".INSTR";
    // The operands counted are the tokens after the directive's name.
    size_t operands = tokens.size() - first - 1;
    if (name == ".CM" || name == ".MM") {
        // Blank and comment lines come before firstStatement is cleared in firstPass, so they may
        // precede ".cm" or ".mm".
        if (!firstStatement) {
            fail(as, line, tokens[first] + " must be the first statement of the source");
        } else if (operands != 0) {
            fail(as, line, "unexpected '" + tokens[first + 1] + "' after " + tokens[first]);
        } else {
            as.image.isMM = name == ".MM";
        }
        return;
    }
    if (name == ".ORG") {
        if (operands != 1) {
            fail(as, line, ".org takes one address");
            return;
        }
        int64_t value = 0;
        std::string problem;
        if (!evaluate(as, tokens[first + 1], value, problem)) {
            fail(as, line, ".org: " + problem);
        } else if (value < 0 || value > memoryLimit) {
            fail(as, line, ".org address " + std::string(tokens[first + 1]) + " is outside " + memoryName(as));
        } else {
            address = unsigned(value);
        }
        return;
    }
    // The instruction set: declared in a microprogram, used by a program.
    if (name == ".ISA") {
        if (!as.image.isMM) {
            fail(as, line, ".isa belongs in a main-memory source: it names the microprogram source whose instructions the program uses");
        } else if (operands != 1) {
            fail(as, line, ".isa takes the file name of one microprogram source");
        } else if (as.isaLine != 0) {
            fail(as, line, ".isa is already given on line " + std::to_string(as.isaLine));
        } else if (as.programBegun) {
            fail(as, line, ".isa must come before the first label or word of the program");
        } else {
            as.isaLine = line;
            useInstructionSet(as, tokens[first + 1], line);
            as.isaFailed = !as.used;
        }
        return;
    }
    // Since ".cm" or ".mm" must come first, the kind of source is settled by the time a
    // declaration is reached.
    if (name == ".DECODE" || name == ".REGS" || name == ".INSTR") {
        if (as.image.isMM) {
            fail(as, line, tokens[first] + " belongs in a microprogram source");
            return;
        }
        Declarations& d = as.declared;
        if (name == ".DECODE") {
            if (operands != 1) {
                fail(as, line, ".decode takes one address: where the microcode dispatches on an instruction in IR");
            } else if (d.decodeLine != 0) {
                fail(as, line, ".decode is already given on line " + std::to_string(d.decodeLine));
            } else {
                d.decodeLine = line;
                // Kept as text and evaluated in finishDeclarations, when all labels are defined.
                d.decodeExpression = tokens[first + 1];
            }
            return;
        }
        std::string problem;
        if (name == ".REGS") {
            if (d.registersLine != 0) {
                fail(as, line, ".regs is already given on line " + std::to_string(d.registersLine));
            } else if (!parseRegisterNames(rest, d.set.registers, problem)) {
                fail(as, line, problem);
            } else {
                // The line is recorded only when parsing succeeds, so after a failed ".regs" a
                // later one is not reported as a repeat.
                d.registersLine = line;
            }
            return;
        }
        InstructionDecl decl;
        decl.line = line;
        if (!parseInstructionDecl(rest, decl, problem)) {
            fail(as, line, problem);
            return;
        }
        // Each ".instr" adds one declaration; its label is resolved in finishDeclarations.
        d.set.instructions.push_back(std::move(decl));
        return;
    }
    fail(as, line, "unknown directive '" + tokens[first] + "'");
}

void firstPass(Assembly& as, std::string_view source) {
    unsigned address = 0;
    bool firstStatement = true;
    int line = 0;
    size_t position = 0;
    // Lines end at '\n'. A last line without one is still read, and a final '\n' adds no empty
    // line, because position then equals the size.
    while (position < source.size()) {
        size_t lineEnd = source.find('\n', position);
        if (lineEnd == std::string_view::npos) lineEnd = source.size();
        const std::string_view text = withoutComment(source.substr(position, lineEnd - position));
        std::vector<std::string> tokens = splitLine(text);
        position = lineEnd + 1;
        ++line;

        // Labels: "name:" at the start of the line, maybe several.
        std::vector<std::string> labelsHere;
        // Trace of "A:B: NOP": label "A" is taken and the token becomes "B:"; label "B" leaves
        // nothing, so `first` moves on to "NOP". In "A:NOP" the token becomes "NOP".
        size_t first = 0;
        while (first < tokens.size()) {
            size_t colon = tokens[first].find(':');
            if (colon == std::string::npos) break;
            labelsHere.push_back(tokens[first].substr(0, colon));
            std::string rest = tokens[first].substr(colon + 1);
            if (rest.empty()) {
                ++first;
            } else {
                tokens[first] = rest;
            }
        }
        // Lines holding neither labels nor items change nothing, not even firstStatement.
        if (first >= tokens.size() && labelsHere.empty()) continue;

        if (first < tokens.size() && tokens[first].front() == '.') {
            if (!labelsHere.empty()) {
                fail(as, line, "a label cannot stand on a directive line");
            } else {
                directive(as, tokens, first, line, firstStatement, afterDirectiveName(text), address);
            }
            // Even a refused directive line counts as a statement, so a later ".cm" or ".mm" is
            // refused.
            firstStatement = false;
            continue;
        }
        firstStatement = false;
        as.programBegun = true;
        // Labels take the current address, that of the line's first word or, on a label-only line,
        // that of the next word placed.
        for (const std::string& name : labelsHere) defineLabel(as, name, address, line);
        if (first >= tokens.size()) continue;
        // Without its instruction set a program's lines cannot be read: its
        // instructions would only bring more messages.
        if (as.isaFailed) continue;

        WordLine wordLine;
        wordLine.line = line;
        wordLine.address = address;
        wordLine.tokens.assign(tokens.begin() + long(first), tokens.end());
        // Main memory places one word per token; control memory one microinstruction per line.
        wordLine.count = as.image.isMM ? unsigned(wordLine.tokens.size()) : 1u;
        // Instructions are recognised only when ".isa" supplied an instruction set, by the line's
        // first item after its labels.
        if (as.used && declaresInstruction(*as.used, wordLine.tokens[0])) {
            // An instruction: its form, and so its length, is known now.
            // Its operands are the rest of the line, blanks left out.
            std::string operands;
            // The operands are read from the raw text, not from the tokens: blanks and tabs are
            // dropped but commas kept, so " R1, 5" becomes "R1,5" and `written` is "ADD R1,5".
            for (char c : afterInstructionName(text)) {
                if (!isBlank(c) || c == ',') operands += c;
            }
            std::string problem;
            wordLine.written = wordLine.tokens[0] + (operands.empty() ? "" : " " + operands);
            if (!matchInstruction(*as.used, wordLine.tokens[0], operands, wordLine.match, problem)) {
                fail(as, line, problem);
                // Nothing is placed, and the address moves on by one word, since the instruction's
                // length could not be known.
                address += 1;
                continue;
            }
            wordLine.instruction = true;
            wordLine.count = unsigned(wordLine.match.decl->words);
        }
        unsigned words = wordLine.count;
        bool placed = true;
        // Each address the line needs must be within memory and not yet taken. The first failure
        // stops the check and the line is left unplaced, but the address still moves on by its
        // count, so later lines keep their addresses.
        for (unsigned k = 0; k < words; ++k) {
            unsigned at = address + k;
            if (at > memoryLimit) {
                fail(as, line, "address " + addressText(as, at) + " is outside " + memoryName(as));
                placed = false;
                break;
            }
            auto [entry, added] = as.lineOfAddress.emplace(at, line);
            // For example, three words after ".org 10" take 10-12, so a word placed by ".org 11"
            // finds 11 held by that earlier line.
            if (!added) {
                fail(as, line, "address " + addressText(as, at) + " already holds a word from line " +
                                   std::to_string(entry->second));
                placed = false;
                break;
            }
        }
        if (placed) as.wordLines.push_back(std::move(wordLine));
        address += words;
    }
}

// ---- pass 2: microinstructions ----

// The bits one item sets, and the item as written, for conflict messages.
struct Piece {
    uint64_t mask = 0;
    uint64_t value = 0;
    std::string item;
};

// The items of one microinstruction line, gathered before they are combined into one word.
struct MicroLine {
    std::vector<Piece> pieces;
    bool namedSpec = false;      // a special function was named ("HALT")
    bool wideConstant = false;   // R=## puts a 16-bit constant over COND, SPEC and ADRS
};

// A piece covering one field; addField widens a piece to further fields, as "R=#5" claims both
// RSRC and ADRS.
Piece fieldPiece(FieldId f, uint64_t code, std::string item) {
    return Piece{fieldMask(f), placeField(f, code), std::move(item)};
}

void addField(Piece& piece, FieldId f, uint64_t code) {
    piece.mask |= fieldMask(f);
    piece.value |= placeField(f, code);
}


// An item "KEY=VALUE": a bus operand or a raw field code.
bool keyItem(const Assembly& as, const std::string& token, MicroLine& micro, std::string& problem) {
    // Called only for tokens holding '='. The key is upper-cased, so "l=pc" works; the operand
    // keeps its case because label lookup is exact.
    size_t eq = token.find('=');
    std::string key = asciiUpper(token.substr(0, eq));
    std::string operand = token.substr(eq + 1);
    std::string upperOperand = asciiUpper(operand);
    if (operand.empty()) {
        problem = "'" + token + "' needs a value after '='";
        return false;
    }
    if (key == "L" || key == "S") {
        FieldId f = key == "L" ? FieldId::LSRC : FieldId::SDST;
        int code = findCode(f, upperOperand);
        if (code < 0) {
            problem = std::string(key == "L" ? "unknown LBUS source '" : "unknown SBUS destination '") +
                      operand + "'";
            return false;
        }
        micro.pieces.push_back(fieldPiece(f, unsigned(code), token));
        return true;
    }
    if (key == "R") {
        // Trace of "R=#TABLE+1" with TABLE at 20: the expression gives 21, which sets RSRC to
        // RsrcAdrs and ADRS to 21. "R=##…" takes 16 bits instead and claims constantMask, so other
        // items using those bits conflict in combinePieces.
        if (operand.starts_with("#")) {
            bool wide = operand.starts_with("##");
            int64_t value = 0;
            if (!evaluate(as, std::string_view(operand).substr(wide ? 2 : 1), value, problem)) return false;
            Piece piece;
            piece.item = token;
            if (wide) {
                if (value < 0 || value > 0xFFFF) {
                    problem = "constant in '" + token + "' does not fit in 16 bits (0-FFFF)";
                    return false;
                }
                addField(piece, FieldId::RSRC, RsrcConstant);
                piece.mask |= constantMask;
                piece.value |= placeConstant(uint16_t(value));
                micro.wideConstant = true;
            } else {
                if (value < 0 || value > fieldMaxCode(FieldId::ADRS)) {
                    problem = "constant in '" + token + "' does not fit in ADRS (0-1FF); R=## takes 16 bits";
                    return false;
                }
                addField(piece, FieldId::RSRC, RsrcAdrs);
                addField(piece, FieldId::ADRS, uint64_t(value));
            }
            micro.pieces.push_back(piece);
            return true;
        }
        int code = findCode(FieldId::RSRC, upperOperand);
        if (code < 0) {
            problem = "unknown RBUS source '" + operand + "'";
            return false;
        }
        micro.pieces.push_back(fieldPiece(FieldId::RSRC, unsigned(code), token));
        return true;
    }
    // Any other key must be a field name from fieldLayouts: ADRS takes an expression, every other
    // field a decimal code such as "SEQ=9", placed without the operand checks of sequenceItem.
    for (int i = 0; i < fieldCount; ++i) {
        FieldId f = FieldId(i);
        if (key != fieldLayouts[i].name) continue;
        if (f == FieldId::ADRS) {
            int64_t value = 0;
            if (!evaluate(as, operand, value, problem)) return false;
            if (value < 0 || value > fieldMaxCode(f)) {
                problem = "ADRS value in '" + token + "' is outside 0-1FF";
                return false;
            }
            micro.pieces.push_back(fieldPiece(f, uint64_t(value), token));
            return true;
        }
        unsigned code = 0;
        if (!decimalCode(operand, fieldMaxCode(f), code)) {
            problem = std::string(fieldLayouts[i].name) + " code must be a decimal number 0-" +
                      std::to_string(fieldMaxCode(f));
            return false;
        }
        micro.pieces.push_back(fieldPiece(f, code, token));
        return true;
    }
    problem = "unknown item '" + token + "'";
    return false;
}

// The operand of a SEQ item: a branch condition.
bool conditionOperand(const std::string& text, unsigned& code, std::string& problem) {
    // A condition name is tried before a decimal code.
    int named = findCode(FieldId::COND, asciiUpper(text));
    if (named >= 0) {
        code = unsigned(named);
        return true;
    }
    if (decimalCode(text, fieldMaxCode(FieldId::COND), code)) return true;
    problem = "unknown condition '" + text + "' (ZER, NEG, CRY, OVR, T, C0, ALWAYS or a code 0-7)";
    return false;
}

// Why a SEQ item cannot name `target` (targetBits refused it).
std::string targetProblem(unsigned seq, const std::string& targetText, int64_t target, unsigned address) {
    // Branch targets are measured against the page of the microinstruction's own address, whose
    // range the message prints.
    switch (seqOperandOf(seq)) {
        case SeqOperand::Jump: return "target " + targetText + " is outside 000-FFF";
        case SeqOperand::Branch: {
            const uint64_t page = uint64_t(pageStart(int32_t(address)));
            return "branch target " + targetText + " (" + hexText(uint64_t(target), 3) + ") is outside the page " +
                   hexText(page, 3) + "-" + hexText(page + cmPageSize - 1, 3) + " of this microinstruction";
        }
        default: break;
    }
    const std::string base = std::string(codeName(FieldId::SEQ, seq)) + " base " + targetText;
    if (seq == SeqDispatchOpcode) return base + " must be a multiple of 10 within 000-FF0";
    if (seq == SeqDispatchIr45) return base + " must be 0-3 above a multiple of 10 within 000-FF3";
    return base + " must be 0-3 above a multiple of 40 within 000-FC3";
}

// A SEQ item with its operands, taken from tokens[i + 1] on; `i` ends on the
// last token used.
bool sequenceItem(const Assembly& as, const WordLine& wl, size_t& i, unsigned seq, MicroLine& micro,
                  std::string& problem) {
    // Branch items take two following tokens (condition, then target), jump and dispatch items
    // one, and the rest none. `i` is moved past the ones used so encodeMicroLine does not read
    // them again as items.
    const std::vector<std::string>& tokens = wl.tokens;
    std::string name = asciiUpper(tokens[i]);
    const SeqOperand operand = seqOperandOf(seq);
    const bool branch = operand == SeqOperand::Branch;
    size_t operands = operand == SeqOperand::None ? 0 : branch ? 2 : 1;
    if (tokens.size() - i - 1 < operands) {
        problem = "'" + name + "' needs " +
                  (branch ? std::string("a condition and a target")
                          : operand == SeqOperand::Jump ? "a target" : "a base address");
        return false;
    }
    Piece piece;
    piece.item = tokens[i];
    for (size_t k = 1; k <= operands; ++k) piece.item += " " + tokens[i + k];
    // The mask claims SEQ and the bits seqOperandMask gives for this code, so any other item
    // writing those bits conflicts.
    piece.mask = fieldMask(FieldId::SEQ) | seqOperandMask(seq);
    piece.value = placeField(FieldId::SEQ, seq);

    unsigned cond = 0;
    if (branch && !conditionOperand(tokens[i + 1], cond, problem)) return false;
    int64_t target = 0;
    // The target is always the last operand, after the condition when there is one.
    if (operands > 0 && !evaluate(as, tokens[i + operands], target, problem)) return false;

    if (operand != SeqOperand::None) {
        // targetBits is given the line's own address, which branch targets are checked against.
        const std::optional<uint64_t> bits = targetBits(seq, target, int32_t(wl.address));
        if (!bits) {
            problem = targetProblem(seq, "'" + tokens[i + operands] + "'", target, wl.address);
            return false;
        }
        piece.value |= *bits;
        if (branch) piece.value |= placeField(FieldId::COND, cond);
    }
    micro.pieces.push_back(piece);
    i += operands;
    return true;
}

// Joins the pieces of a line; two items that set a bit differently conflict.
bool combinePieces(const MicroLine& micro, uint64_t& word, std::string& problem) {
    uint64_t mask = 0;
    uint64_t value = 0;
    for (size_t k = 0; k < micro.pieces.size(); ++k) {
        const Piece& piece = micro.pieces[k];
        // Bits that both this piece and earlier ones claim, but with different values. Example:
        // earlier mask 1100, value 0100; piece mask 0110, value 0010 gives 0110 & 1100 & 0110 =
        // 0100, so bit 2 conflicts. Repeating the same item conflicts nowhere.
        uint64_t conflict = piece.mask & mask & (piece.value ^ value);
        if (conflict != 0) {
            std::string fields;
            for (int i = 0; i < fieldCount; ++i) {
                if ((fieldMask(FieldId(i)) & conflict) == 0) continue;
                if (!fields.empty()) fields += ", ";
                fields += fieldLayouts[i].name;
            }
            // The message names the first earlier piece that claims a conflicting bit.
            const Piece* earlier = &micro.pieces[0];
            for (size_t j = 0; j < k; ++j) {
                if ((micro.pieces[j].mask & conflict) != 0) {
                    earlier = &micro.pieces[j];
                    break;
                }
            }
            problem = "conflicting values for " + fields + ": '" + earlier->item + "' and '" + piece.item + "'";
            return false;
        }
        mask |= piece.mask;
        value |= piece.value & piece.mask;
    }
    // Bits that no item claims take their value from idleMicroWord, so a line holding only the
    // no-operation item encodes the idle word.
    word = value | (idleMicroWord() & ~mask);
    return true;
}

// Each token is read in turn as a KEY=VALUE item, the no-operation item, a named ALUF, SHFT, MEMC
// or SPEC code (the first of these fields that knows the name), or a SEQ name with its operands.
bool encodeMicroLine(const Assembly& as, const WordLine& wl, uint64_t& word, std::string& problem) {
    MicroLine micro;
    for (size_t i = 0; i < wl.tokens.size(); ++i) {
        const std::string& token = wl.tokens[i];
        if (token.find('=') != std::string::npos) {
            if (!keyItem(as, token, micro, problem)) return false;
            continue;
        }
        std::string name = asciiUpper(token);
        if (name == noOperationItem) continue;
        bool found = false;
        for (FieldId f : {FieldId::ALUF, FieldId::SHFT, FieldId::MEMC, FieldId::SPEC}) {
            int code = findCode(f, name);
            if (code < 0) continue;
            micro.pieces.push_back(fieldPiece(f, unsigned(code), token));
            if (f == FieldId::SPEC) micro.namedSpec = true;
            found = true;
            break;
        }
        if (found) continue;
        int seq = findCode(FieldId::SEQ, name);
        if (seq >= 0) {
            if (!sequenceItem(as, wl, i, unsigned(seq), micro, problem)) return false;
            continue;
        }
        problem = "unknown item '" + token + "'";
        // A hexadecimal token suggests main-memory words written in a source that was not started
        // with ".mm".
        if (allHex(token)) problem += " (a main-memory source begins with .mm)";
        return false;
    }
    // Checked before the pieces are combined, so this case gets its own message and not a conflict
    // on bits.
    if (micro.namedSpec && micro.wideConstant) {
        problem = "a special function cannot be named together with R=##: the 16-bit constant fills the special-function bits";
        return false;
    }
    return combinePieces(micro, word, problem);
}

// ---- pass 2: main-memory words ----

bool encodeMemoryLine(const Assembly& as, const WordLine& wl, std::vector<uint16_t>& words, std::string& problem) {
    // Each token is one word; a negative result such as "0-1" is refused like one above FFFF.
    for (const std::string& token : wl.tokens) {
        int64_t value = 0;
        if (!evaluate(as, token, value, problem)) return false;
        if (value < 0 || value > 0xFFFF) {
            problem = "word '" + token + "' is outside 0000-FFFF";
            return false;
        }
        words.push_back(uint16_t(value));
    }
    return true;
}

// An instruction: its values evaluated, then encoded by its declaration.
bool encodeInstructionLine(const Assembly& as, const WordLine& wl, std::vector<uint16_t>& words,
                           std::string& problem) {
    // The expressions matchInstruction took from the operands are evaluated only now, when every
    // label is known, and keyed by their letter for encodeInstruction.
    std::map<char, int64_t> values;
    for (const auto& [letter, expression] : wl.match.values) {
        int64_t value = 0;
        if (!evaluate(as, expression, value, problem)) {
            problem = "'" + wl.written + "': " + problem;
            return false;
        }
        values[letter] = value;
    }
    return encodeInstruction(wl.match, values, words, problem);
}

// Only placed lines are encoded, so every address written was checked in pass 1 to be in memory
// and not shared. A failing line writes nothing, and the image is dropped anyway when there are
// errors.
void secondPass(Assembly& as) {
    for (const WordLine& wl : as.wordLines) {
        std::string problem;
        if (wl.instruction) {
            std::vector<uint16_t> words;
            if (!encodeInstructionLine(as, wl, words, problem)) {
                fail(as, wl.line, problem);
                continue;
            }
            for (size_t k = 0; k < words.size(); ++k) as.image.words[wl.address + unsigned(k)] = words[k];
        } else if (as.image.isMM) {
            std::vector<uint16_t> words;
            if (!encodeMemoryLine(as, wl, words, problem)) {
                fail(as, wl.line, problem);
                continue;
            }
            for (size_t k = 0; k < words.size(); ++k) as.image.words[wl.address + unsigned(k)] = words[k];
        } else {
            uint64_t word = 0;
            if (!encodeMicroLine(as, wl, word, problem)) {
                fail(as, wl.line, problem);
                continue;
            }
            as.image.words[wl.address] = word;
        }
    }
}

// ---- the declared instruction set ----

// Resolves the labels of a microprogram's declarations and checks them: each
// alone, together, and (when the microcode assembled) against its dispatch.
void finishDeclarations(Assembly& as) {
    // Runs after pass 2 for a control-memory source, so the labels are complete and as.image holds
    // the encoded microcode that checkDispatch reads.
    Declarations& d = as.declared;
    InstructionSet& set = d.set;
    // With no ".instr", a ".decode" or ".regs" has nothing to belong to and is reported at its own
    // line.
    if (set.instructions.empty()) {
        if (d.decodeLine != 0) fail(as, d.decodeLine, ".decode is given, but no .instr declares an instruction");
        if (d.registersLine != 0) fail(as, d.registersLine, ".regs is given, but no .instr declares an instruction");
        return;
    }
    std::string problem;
    int64_t value = 0;
    if (d.decodeLine == 0) {
        fail(as, set.instructions.front().line,
             "an instruction set needs .decode: the address where the microcode dispatches on the instruction in IR");
    } else if (!evaluate(as, d.decodeExpression, value, problem)) {
        fail(as, d.decodeLine, ".decode: " + problem);
    } else if (value < 0 || value > memoryLimit || as.lineOfAddress.count(unsigned(value)) == 0) {
        fail(as, d.decodeLine, ".decode address " + d.decodeExpression + " holds no microinstruction");
    } else {
        set.decodeAddress = unsigned(value);
    }
    // Each declaration's label must likewise name an address holding a microinstruction;
    // labelAddress is set only when it does.
    for (InstructionDecl& decl : set.instructions) {
        if (!evaluate(as, decl.label, value, problem)) {
            fail(as, decl.line, decl.form() + ": " + problem);
        } else if (value < 0 || value > memoryLimit || as.lineOfAddress.count(unsigned(value)) == 0) {
            fail(as, decl.line, decl.form() + ": '" + decl.label + "' holds no microinstruction");
        } else {
            decl.labelAddress = unsigned(value);
        }
    }
    for (auto& [line, text] : checkDeclarations(set)) fail(as, line, text);
    // The dispatch is followed only through microcode without errors.
    if (!as.errors.empty()) return;
    // Labels by address for the messages: the one defined first.
    std::map<unsigned, std::string> names;
    std::map<unsigned, int> nameLine;
    // When several labels share an address, the one on the earliest line names it in messages.
    for (const auto& [name, label] : as.labels) {
        auto known = nameLine.find(label.address);
        if (known == nameLine.end() || label.line < known->second) {
            names[label.address] = name;
            nameLine[label.address] = label.line;
        }
    }
    for (auto& [line, text] : checkDispatch(set, as.image, names)) fail(as, line, text);
    set.sourceName = as.fileName;
    indexInstructionSet(set);
}

}  // namespace

// Reads in 64 KiB blocks until fread gives 0. `bytes` is cleared only after the file opens, so a
// failed open leaves it as it was.
bool readSourceFile(const std::string& path, std::string& bytes) {
    // A stream opens a folder and reads it as empty without an error, so the
    // bytes are read with fread, whose read error (EISDIR) ferror reports.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bytes.clear();
    char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

AssemblyResult assembleSource(std::string_view source, const std::string& fileName, const SourceReader& reader) {
    Assembly as;
    as.fileName = fileName;
    as.reader = &reader;
    // Pass 1 must come first: pass 2 needs its full label map and placed lines.
    firstPass(as, source);
    secondPass(as);
    if (!as.image.isMM) finishDeclarations(as);

    AssemblyResult result;
    // stable_sort orders by line but keeps the order of one line's messages, so those from pass 1
    // come before those from pass 2.
    std::stable_sort(as.errors.begin(), as.errors.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    for (const Problem& p : as.errors) {
        result.errors.push_back(lineMessage(fileName, p.line, p.text));
        result.errors.insert(result.errors.end(), p.nested.begin(), p.nested.end());
    }
    // A failed source gives no words, but still tells which memory it was for.
    if (result.errors.empty()) {
        result.image = std::move(as.image);
        // Only placed lines are listed, each with its word count, which placedLineAt uses.
        for (const WordLine& wl : as.wordLines) result.placedLines.push_back(PlacedLine{wl.line, wl.address, wl.count});
        for (const auto& [name, label] : as.labels) result.labels.emplace_back(name, label.address);
        if (result.image.isMM) {
            // A program hands on the set it used (empty without ".isa"); a microprogram hands on a
            // new set only when it declares instructions.
            result.instructionSet = as.used;
        } else if (!as.declared.set.instructions.empty()) {
            result.instructionSet = std::make_shared<const InstructionSet>(std::move(as.declared.set));
        }
    } else {
        result.image.isMM = as.image.isMM;
    }
    return result;
}

// Linear search over the placed lines; pass 1 forbids overlaps, so at most one line covers an
// address. Gives nullptr when none does, and the pointer lasts only while `result` is unchanged.
const PlacedLine* placedLineAt(const AssemblyResult& result, unsigned address) {
    for (const PlacedLine& placed : result.placedLines) {
        if (address >= placed.address && address < placed.address + placed.count) return &placed;
    }
    return nullptr;
}
