// Programs written in a declared instruction set: every operand form, every
// error with its line and operand, the ".isa" line, and the way back from
// memory words to instructions (decoding, the disassembler, round trips).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "asm/disassembler.h"
#include "asm/listing.h"
#include "asm/micro_syntax.h"
#include "asm/tests/asm_test_support.h"

namespace {

// A failed read only records a test failure: the function still returns, with whatever text was
// read (empty if none), so the test goes on and reports the assembler's own errors as well.
std::string examplesIsa() {
    std::string bytes;
    EXPECT_TRUE(readSourceFile(std::string(TORIX5_SOURCE_DIR) + "/examples/isa/isa.asm", bytes));
    return bytes;
}

// Files by name, for the ".isa" lines of the sources under test; every name
// read is noted.
struct Folder {
    // Contents keyed by the exact path string the assembler asks for. The lookup does no
    // normalising, so "examples/hello/../isa/isa.asm" is a different key from "isa/isa.asm".
    std::map<std::string, std::string> files;
    // Every path asked for, in order, including paths that were not found. The nested-folder check
    // compares this list against the one path it expects.
    std::vector<std::string> read;
    // The returned reader captures this Folder by pointer. The Folder must therefore stay alive,
    // and stay in place, for as long as any assembly uses the reader.
    SourceReader reader() {
        return [this](const std::string& path, std::string& bytes) {
            read.push_back(path);
            auto found = files.find(path);
            // An unknown name yields false and leaves bytes as it was. TheIsaLine shows the
            // assembler turning this into "cannot read the instruction set source".
            if (found == files.end()) return false;
            bytes = found->second;
            return true;
        };
    }
};

// Each case gets a fresh folder holding the example set under "isa.asm", the name that program()
// writes on its ".isa" line.
Folder folderWithIsa() {
    Folder folder;
    folder.files["isa.asm"] = examplesIsa();
    return folder;
}

// Each error is followed by a newline. No errors gives "", and every expected message string ends
// in "\n".
std::string messagesOf(const AssemblyResult& result) {
    std::string text;
    for (const std::string& error : result.errors) text += error + "\n";
    return text;
}

// The program "lines" after ".mm" and ".isa isa.asm"; labels it uses:
// sub = 0100, pad = 0200, text = 0300.
std::string program(const std::string& lines) {
    return ".mm\n.isa isa.asm\n" + lines + "\n.org 100\nsub: RET\n.org 200\npad: 0\n.org 300\ntext: 0041 0\n";
}

TEST(IsaPrograms, EveryOperandForm) {
    struct Case {
        const char* line;
        const char* words;
    };
    // The words are in hex, first word then second word. For example, "LD R3,pad+2(R1)" encodes
    // pad (0200) plus 2 as 0202, and "ST R0,text-1(R2)" encodes 0300 minus 1 as 02FF. A label on a
    // data line counts too: in "x: 0048 0045 x", x labels address 0, so the third word is 0000.
    const Case cases[] = {
        {"ADD R1,R2", "0900"},
        {"add r1 , r2", "0900"},           // any case, blanks around the operands
        {"SUB R3,R0", "1300"},
        {"CMP R0,R3", "1C01"},
        {"TST R1,R2", "2901"},
        {"AND R2,R2", "2A00"},
        {"OR R0,R1", "3400"},
        {"XOR R3,R3", "4F00"},
        {"LD R0,0(R1)", "5400 0000"},
        {"LD R2,pad", "5200 0200"},        // the index left out: a = 0
        {"LD R3,pad+2(R1)", "5700 0202"},
        {"ST R3,10", "6300 0010"},
        {"ST R0,text-1(R2)", "6800 02FF"},
        {"LDI R1,#text", "7100 0300"},
        {"LDI R0,#0(R3)", "7C00 0000"},    // copies R3
        {"ADD R1,#1", "8100 0001"},
        {"ADD R1,#5(R3)", "8D00 0005"},
        {"SUB R2,#FFFF", "9200 FFFF"},
        {"CMP R0,#2F", "9001 002F"},
        {"AND R0,#FF", "A000 00FF"},
        {"TST R1,#8000", "A101 8000"},
        {"OR R2,#1", "B200 0001"},
        {"XOR R3,#FFFF(R1)", "C700 FFFF"},
        {"JMP sub", "D000 0100"},
        {"CALL sub", "D100 0100"},
        {"JZ 0", "D200 0000"},
        {"JNV sub+1", "D900 0101"},
        {"IN R1", "E100"},
        {"OUT R2", "E600"},
        {"SHL R2,4", "EA04"},
        {"SHR R0,FF", "ECFF"},
        {"HALT", "F000"},
        {"RET", "F400"},
        {"PUSH R3", "FB00"},
        {"POP R0", "FC00"},
        // Labels before the instruction, with or without a blank.
        {"x: HALT", "F000"},
        {"x:y: OUT R0", "E400"},
        // Data words stay data words beside instructions.
        {"x: 0048 0045 x", "0048 0045 0000"},
    };
    // A new folder and a new assembly per case, so nothing carries over from one line to the next.
    for (const Case& c : cases) {
        Folder folder = folderWithIsa();
        AssemblyResult result = assembleSource(program(c.line), "prog.asm", folder.reader());
        ASSERT_EQ(messagesOf(result), "") << c.line;
        std::string words;
        // The loop stops at the first address at or above 0100. This relies on the words coming in
        // address order, so only the line under test is collected and the fixed tail of program()
        // is left out.
        for (const auto& [address, word] : result.image.words) {
            if (address >= 0x100) break;
            words += (words.empty() ? "" : " ") + hexText(word, 4);
        }
        EXPECT_EQ(words, c.words) << c.line;
        ASSERT_TRUE(result.instructionSet);
        // The instruction set keeps the name exactly as the ".isa" line wrote it.
        EXPECT_EQ(result.instructionSet->sourceName, "isa.asm");
    }
}

TEST(IsaPrograms, ErrorsNameTheLineAndTheOperand) {
    struct Case {
        const char* lines;
        const char* messages;
    };
    // Each case lists the full expected message text, one message per faulty line.
    const Case cases[] = {
        {"ADD R4,R1",
         "prog.asm:3: operand 'R4' of ADD: a register (R0 R1 R2 R3) expected at 'R4' (ADD Rb,Ra; ADD Rb,#w[(Ra)])\n"},
        {"ADD R1,1",
         "prog.asm:3: operand '1' of ADD: '#' or a register (R0 R1 R2 R3) expected at '1' (ADD Rb,Ra; ADD "
         "Rb,#w[(Ra)])\n"},
        {"LD R0,0(R9)",
         "prog.asm:3: operand '0(R9)' of LD: a register (R0 R1 R2 R3) expected at 'R9' (LD Rb,w[(Ra)])\n"},
        {"LD R0,R1", "prog.asm:3: operand 'R1' of LD: a value expected at 'R1' (LD Rb,w[(Ra)])\n"},
        {"LD R0,#1", "prog.asm:3: operand '#1' of LD: a value expected at '#' (LD Rb,w[(Ra)])\n"},
        {"ADD R1", "prog.asm:3: 'ADD R1' is incomplete: ',' expected (ADD Rb,Ra; ADD Rb,#w[(Ra)])\n"},
        {"LD R0,0(R1", "prog.asm:3: 'LD R0,0(R1' is incomplete: ')' expected (LD Rb,w[(Ra)])\n"},
        {"JMP", "prog.asm:3: 'JMP' is incomplete: a value expected (JMP w)\n"},
        {"IN R1,R2", "prog.asm:3: 'IN R1,R2': unexpected ',R2' after the operands (IN Rb)\n"},
        {"HALT R0", "prog.asm:3: 'HALT R0': unexpected 'R0' after the operands (HALT)\n"},
        {"OUT R1x", "prog.asm:3: operand 'R1x' of OUT: a register (R0 R1 R2 R3) expected at 'R1x' (OUT Rb)\n"},
        // Values: their expressions and ranges.
        {"SHL R1,100", "prog.asm:3: operand value '100' of SHL is outside 00-FF (field n)\n"},
        {"JMP 10000", "prog.asm:3: operand value '10000' of JMP is outside 0000-FFFF (field w)\n"},
        {"LDI R0,#0-1", "prog.asm:3: operand value '0-1' of LDI is outside 0000-FFFF (field w)\n"},
        {"LD R0,nowhere", "prog.asm:3: 'LD R0,nowhere': undefined label 'nowhere'\n"},
        {"JZ a$b", "prog.asm:3: 'JZ a$b': unexpected '$b' after the operands (JZ w)\n"},
        // R0 as an index is what leaving the index out gives.
        {"LD R0,5(R0)", "prog.asm:3: '(Ra)' in LD with 0 in its field means the same as leaving it out: leave it out\n"},
        // Registers are not labels.
        {"R1: HALT", "prog.asm:3: 'R1' is a register of the instruction set and cannot be a label\n"},
        {"r3:", "prog.asm:3: 'r3' is a register of the instruction set and cannot be a label\n"},
        // Every faulty line is reported.
        {"ADD R1\nHALT\nPOP", "prog.asm:3: 'ADD R1' is incomplete: ',' expected (ADD Rb,Ra; ADD Rb,#w[(Ra)])\n"
                              "prog.asm:5: 'POP' is incomplete: a register (R0 R1 R2 R3) expected (POP Rb)\n"},
    };
    // Each case pins both the exact messages and an empty image.
    for (const Case& c : cases) {
        Folder folder = folderWithIsa();
        AssemblyResult result = assembleSource(program(c.lines), "prog.asm", folder.reader());
        EXPECT_EQ(messagesOf(result), c.messages) << c.lines;
        // Any error leaves the image with no words at all. This holds even for lines that were
        // valid, such as HALT in the last case.
        EXPECT_TRUE(result.image.words.empty());
    }
}

// Three files besides the example set: prog.asm is a main-memory program, plain.asm declares no
// .instr, and bad.asm declares an instruction with faults of its own. The "-> 5" in bad.asm is
// what brings the message "'5' holds no microinstruction".
TEST(IsaPrograms, TheIsaLine) {
    Folder folder = folderWithIsa();
    folder.files["prog.asm"] = ".mm\n0001\n";
    folder.files["plain.asm"] = "HALT\n";
    folder.files["bad.asm"] = "HALT\n.instr X = 0000 0000 0000 0000 -> 5\nFOO\n";
    struct Case {
        const char* source;
        const char* messages;
    };
    // A faulty instruction set source is reported at the ".isa" line, followed by that source's
    // own messages, each with its own file name and line.
    const Case cases[] = {
        {".mm\n.isa missing.asm\n", "t.asm:2: cannot read the instruction set source 'missing.asm'\n"},
        {".mm\n.isa prog.asm\n", "t.asm:2: 'prog.asm' is a main-memory source: it declares no instruction set\n"},
        {".mm\n.isa plain.asm\n", "t.asm:2: 'plain.asm' declares no instruction set (.instr)\n"},
        // The source's own messages follow.
        {".mm\n.isa bad.asm\nHALT\nJMP x\n",
         "t.asm:2: the instruction set source 'bad.asm' has errors:\n"
         "bad.asm:2: an instruction set needs .decode: the address where the microcode dispatches on the "
         "instruction in IR\n"
         "bad.asm:2: X: '5' holds no microinstruction\n"
         "bad.asm:3: unknown item 'FOO'\n"},
        {".mm\n.isa\n", "t.asm:2: .isa takes the file name of one microprogram source\n"},
        {".mm\n.isa isa.asm\n.isa isa.asm\n", "t.asm:3: .isa is already given on line 2\n"},
        {".mm\nx: 0\n.isa isa.asm\n", "t.asm:3: .isa must come before the first label or word of the program\n"},
        // Without .isa, a mnemonic is no word.
        {".mm\nHALT\n", "t.asm:2: undefined label 'HALT'\n"},
    };
    // Only the messages are checked here, and every case shares the same folder.
    for (const Case& c : cases) {
        EXPECT_EQ(messagesOf(assembleSource(c.source, "t.asm", folder.reader())), c.messages) << c.source;
    }

    // The named file is looked for in the folder of the program's source;
    // the messages name it so.
    Folder nested;
    // The folder is empty, so the read fails. What matters is the path: it is the program's
    // directory "examples/hello/" joined to the given name, with ".." left as written. The read
    // list holds exactly one entry.
    assembleSource(".mm\n.isa ../isa/isa.asm\n", "examples/hello/hello.asm", nested.reader());
    EXPECT_EQ(nested.read, std::vector<std::string>{"examples/hello/../isa/isa.asm"});
}

// Two forms of one name that a line can both fit are refused at that line.
TEST(IsaPrograms, ALineThatFitsTwoForms) {
    // Both MOV forms accept "5": the w form takes it as a second word, and the n form takes it as
    // the 8-bit field of the first word. The line is refused, and the message names both forms
    // with their lines in two.asm.
    Folder folder;
    folder.files["two.asm"] =
        ".decode 0\n"
        ".instr MOV w = 0000 0000 0000 0000 wwww wwww wwww wwww -> 0\n"
        ".instr MOV n = 0001 nnnn 0000 0000 -> 0\n"
        "DISP03 0\n";
    AssemblyResult result = assembleSource(".mm\n.isa two.asm\nMOV 5\n", "t.asm", folder.reader());
    EXPECT_EQ(messagesOf(result), "t.asm:3: 'MOV 5' fits both MOV w (line 2) and MOV n (line 3)\n");
}

// Every first word, with second words of several kinds: a word that decodes
// as an instruction gives a text that encodes back to the same words.
TEST(IsaPrograms, EveryWordDecodesToTextThatEncodesBack) {
    // The set is assembled from the folder's copy, under the name "isa.asm".
    Folder folder = folderWithIsa();
    AssemblyResult micro = assembleSource(folder.files["isa.asm"], "isa.asm");
    ASSERT_TRUE(micro.instructionSet);
    const InstructionSet& set = *micro.instructionSet;
    // Counts the first words that decode to some declaration. It is checked below against 7·16 +
    // 10·16 + 10 + 4·4 + 2·4·256 + 2 = 2348.
    int instructions = 0;
    for (unsigned first = 0; first <= 0xFFFF; ++first) {
        const InstructionDecl* decl = decodeFirstWord(set, uint16_t(first));
        if (decl == nullptr) continue;
        ++instructions;
        // Three second words are tried: 0000, 1234 and FFFF. For one-word instructions the second
        // word should not change the result.
        for (uint16_t second : {uint16_t(0), uint16_t(0x1234), uint16_t(0xFFFF)}) {
            const std::string text = instructionText(set, *decl, uint16_t(first), second);
            const size_t blank = text.find(' ');
            const std::string name = text.substr(0, blank);
            // The text is split at its first blank into name and operands. An instruction without
            // operands, such as HALT, gets an empty operand string.
            const std::string operands = blank == std::string::npos ? "" : text.substr(blank + 1);
            MatchedInstruction match;
            std::string problem;
            ASSERT_TRUE(matchInstruction(set, name, operands, match, problem)) << text << ": " << problem;
            ASSERT_EQ(match.decl, decl) << text;
            std::map<char, int64_t> values;
            // Operand values come back as hex text (for example "0300" or "03"), so each is read
            // in base 16. Read in decimal, "000A" would fail and "0300" would give the wrong
            // value.
            for (const auto& [letter, expression] : match.values) values[letter] = std::stoll(expression, nullptr, 16);
            std::vector<uint16_t> words;
            ASSERT_TRUE(encodeInstruction(match, values, words, problem)) << text << ": " << problem;
            // The first word must come back unchanged for every instruction. The second word is
            // compared only when the declaration takes two words.
            ASSERT_EQ(words[0], first) << text;
            if (decl->words == 2) {
                ASSERT_EQ(words[1], second) << text;
            }
        }
    }
    // 0r00 1r00 1r01 2r00 2r01 3r00 4r00 (16 each), 5-C with their compare
    // forms (16 each), the ten jumps, IN OUT PUSH POP (4 each), SHL SHR (4 x
    // 256 each), HALT and RET.
    EXPECT_EQ(instructions, 7 * 16 + 10 * 16 + 10 + 4 * 4 + 2 * 4 * 256 + 2);

    // Texts from the first word alone, for IR: the second word's fields by
    // their letters.
    EXPECT_EQ(instructionTextFromFirstWord(set, *decodeFirstWord(set, 0x5C00), 0x5C00), "LD R0,w(R3)");
    // The second word's field is shown by its letter, w. In SHL R3,03, the field n lies in the
    // first word (EB03), so it is shown as two hex digits.
    EXPECT_EQ(instructionTextFromFirstWord(set, *decodeFirstWord(set, 0x7100), 0x7100), "LDI R1,#w");
    EXPECT_EQ(instructionTextFromFirstWord(set, *decodeFirstWord(set, 0xEB03), 0xEB03), "SHL R3,03");
    EXPECT_EQ(instructionText(set, *decodeFirstWord(set, 0x5C00), 0x5C00, 0x0300), "LD R0,0300(R3)");
    // Word 5000 has index field 0, so "(Ra)" is left out. This matches the assembler refusing
    // "(R0)" as an index.
    EXPECT_EQ(instructionText(set, *decodeFirstWord(set, 0x5000), 0x5000, 0x0300), "LD R0,0300");
    // Words that no declaration takes.
    for (unsigned word : {0x0001u, 0x1002u, 0x5001u, 0xDA00u, 0xE001u, 0xF100u, 0xF001u}) {
        // Each of these words falls outside every declaration's encoding, so it decodes to no
        // instruction.
        EXPECT_EQ(decodeFirstWord(set, uint16_t(word)), nullptr) << hexText(word, 4);
    }
}

// Memory read from address 0 on, with a two-word instruction's second word
// missing, an address that must begin an instruction, and data between.
TEST(IsaPrograms, DecodingAMemory) {
    Folder folder = folderWithIsa();
    AssemblyResult micro = assembleSource(folder.files["isa.asm"], "isa.asm");
    ASSERT_TRUE(micro.instructionSet);
    const InstructionSet& set = *micro.instructionSet;
    //                                 0       1       2       3       4       5       6       7
    const std::vector<uint16_t> words{0xD000, 0x0004, 0x0041, 0x7100, 0xF400, 0xF000, 0x5400, 0xE400};
    // Word 7 (E400) is marked missing. The memory keeps its value, but decoding must treat it as
    // absent.
    std::vector<bool> present(words.size(), true);
    present[7] = false;
    // Builds one mark per word: the instruction's name where an instruction begins, "+" for its
    // second word, "." for anything else.
    auto describe = [&](const std::vector<DecodedWord>& decoded) {
        std::string text;
        for (const DecodedWord& d : decoded) {
            if (d.decl != nullptr) {
                text += d.decl->name + " ";
            } else {
                text += d.secondWord ? "+ " : ". ";
            }
        }
        return text;
    };
    // Trace: D000 at 0 is JMP and takes word 1 as its second word; 0041 is data; 7100 at 3 is LDI
    // and takes word 4; F000 at 5 is HALT. 5400 at 6 needs word 7, which is missing, so it is
    // data, and word 7 itself is ".".
    EXPECT_EQ(describe(decodeMemory(set, words, present, {})), "JMP + . LDI + HALT . . ");
    // An instruction begins at 4: LDI cannot take it as its second word.
    EXPECT_EQ(describe(decodeMemory(set, words, present, {4})), "JMP + . . RET HALT . . ");
    // 5400 (LD) at the end of the memory, or before a missing word, is data.
    std::vector<bool> all(words.size(), true);
    // With word 7 present, LD at 6 takes E400 as its second word.
    EXPECT_EQ(describe(decodeMemory(set, words, all, {})), "JMP + . LDI + HALT LD + ");
    // Cut to seven words, LD is the last word and has no second word to take, so it is data.
    EXPECT_EQ(describe(decodeMemory(set, std::vector<uint16_t>(words.begin(), words.begin() + 7),
                                    std::vector<bool>(7, true), {})),
              "JMP + . LDI + HALT . ");
}

TEST(IsaPrograms, DisassemblyInMnemonics) {
    Folder folder = folderWithIsa();
    AssemblyResult micro = assembleSource(folder.files["isa.asm"], "isa.asm");
    ASSERT_TRUE(micro.instructionSet);
    MemoryImage image;
    image.isMM = true;
    // Gaps between 0007 and 0010, and between 0011 and 0020, make the disassembler start new .org
    // lines. 5000 at 0020 would be LD, but 0021 is not in the image.
    const unsigned words[][2] = {{0x000, 0x7100}, {0x001, 0x000A}, {0x002, 0x5C00}, {0x003, 0x0300},
                                 {0x004, 0xE400}, {0x005, 0x0048}, {0x006, 0x0045}, {0x007, 0xF000},
                                 {0x010, 0xD000}, {0x011, 0x0000}, {0x020, 0x5000}};
    for (const auto& [address, word] : words) image.words[address] = word;
    // The third argument is written as-is on the output's ".isa" line.
    const std::string text = disassembleProgram(image, *micro.instructionSet, "../isa/isa.asm");
    // Each comment column shows the address and the words of its line. A run of data words gets
    // one line that shows only its first address.
    EXPECT_EQ(text,
              ".mm\n"
              "        .isa ../isa/isa.asm\n"
              "        .org 0000\n"
              "        LDI R1,#000A                            ; 0000 7100 000A\n"
              "        LD R0,0300(R3)                          ; 0002 5C00 0300\n"
              "        OUT R0                                  ; 0004 E400\n"
              "        0048 0045                               ; 0005\n"
              "        HALT                                    ; 0007 F000\n"
              "        .org 0010\n"
              "        JMP 0000                                ; 0010 D000 0000\n"
              "        .org 0020\n"
              "        5000                                    ; 0020\n");
    // It assembles back to the same words.
    folder.files["../isa/isa.asm"] = folder.files["isa.asm"];
    // prog.asm has no directory, so its ".isa ../isa/isa.asm" is asked for under exactly that key.
    // This is why the set was copied there first.
    AssemblyResult back = assembleSource(text, "prog.asm", folder.reader());
    ASSERT_EQ(messagesOf(back), "");
    // The images match only if both the addresses and the values match.
    EXPECT_EQ(back.image.words, image.words);

    // A data word that reads like an instruction's name keeps a leading 0.
    Folder hexNamed;
    // In this set the code 0000 is the instruction BEEF. A data word BEEF written bare would read
    // as that mnemonic.
    hexNamed.files["hex.asm"] = ".decode 0\n.instr BEEF = 0000 0000 0000 0000 -> 0\nDISP03 0\n";
    AssemblyResult hexSet = assembleSource(hexNamed.files["hex.asm"], "hex.asm");
    ASSERT_TRUE(hexSet.instructionSet);
    MemoryImage beef;
    beef.isMM = true;
    // Word 0 decodes as BEEF. Word 1 holds the value BEEF and must stay data.
    beef.words = {{0, 0x0000}, {1, 0xBEEF}};
    const std::string beefText = disassembleProgram(beef, *hexSet.instructionSet, "hex.asm");
    // The trailing blank makes sure the match is the data word 0BEEF itself and not a longer
    // token.
    EXPECT_NE(beefText.find("        0BEEF "), std::string::npos) << beefText;
    AssemblyResult beefBack = assembleSource(beefText, "b.asm", hexNamed.reader());
    ASSERT_EQ(messagesOf(beefBack), "");
    EXPECT_EQ(beefBack.image.words, beef.words);
}

// A two-word instruction or data line gives one row per word. Only the first row carries the line
// number and the source.
TEST(IsaPrograms, ListingShowsTheInstructionsBesideTheirWords) {
    Folder folder = folderWithIsa();
    const std::string source =
        ".mm\n"
        ".isa isa.asm\n"
        "start:  LDI R1,#text    ; two words\n"
        "        HALT\n"
        "text:   0041 0000\n";
    // The label text is at 0003, so LDI's second word is 0003.
    AssemblyResult result = assembleSource(source, "prog.asm", folder.reader());
    ASSERT_EQ(messagesOf(result), "");
    EXPECT_EQ(formatListing(source, result),
              "ADDR  WORD  LINE  SOURCE\n"
              "               1  .mm\n"
              "               2  .isa isa.asm\n"
              "0000  7100     3  start:  LDI R1,#text    ; two words\n"
              "0001  0003\n"
              "0002  F000     4          HALT\n"
              "0003  0041     5  text:   0041 0000\n"
              "0004  0000\n"
              "\n"
              "LABELS\n"
              "0000  start\n"
              "0003  text\n");
    // Each word leads back to its line.
    ASSERT_NE(placedLineAt(result, 1), nullptr);
    EXPECT_EQ(placedLineAt(result, 1)->line, 3);
    EXPECT_EQ(placedLineAt(result, 2)->line, 4);
    EXPECT_EQ(placedLineAt(result, 4)->line, 5);
    EXPECT_EQ(placedLineAt(result, 5), nullptr);
}

using IsaCli = ScratchDirTest;

// torix5-asm with a program that names its microprogram source, and -d with
// --isa, from files to files.
TEST_F(IsaCli, AssembleAndDisassembleAProgram) {
    // The program's ".isa ../isa/isa.asm" is resolved from prog/, the folder of p.asm.
    std::filesystem::create_directories("isa");
    std::filesystem::create_directories("prog");
    writeFile("isa/isa.asm", examplesIsa());
    writeFile("prog/p.asm",
              ".mm\n"
              ".isa ../isa/isa.asm\n"
              "loop:   IN R0\n"
              "        OUT R0\n"
              "        JMP loop\n");
    ToolRun run = runTool("prog/p.asm -o prog/p.mm");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The load file starts with an "MM" line, then has one address and word per line, each ending
    // in CRLF. loop is at 0000, so JMP's second word is 0000.
    const std::string loadFile = "MM\r\n0000  E000\r\n0001  E400\r\n0002  D000\r\n0003  0000\r\n";
    EXPECT_EQ(readFile("prog/p.mm"), loadFile);

    // The output's ".isa" line names isa/isa.asm as it was given on the command line. The name is
    // relative to the working directory, not to the image.
    ToolRun back = runTool("-d prog/p.mm --isa isa/isa.asm");
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.out,
              ".mm\n"
              "        .isa isa/isa.asm\n"
              "        .org 0000\n"
              "        IN R0                                   ; 0000 E000\n"
              "        OUT R0                                  ; 0001 E400\n"
              "        JMP 0000                                ; 0002 D000 0000\n");
    // The .isa line names the file as it was given: from here it is found.
    writeFile("again.asm", back.out);
    // again.asm sits in the working directory, so its ".isa isa/isa.asm" finds the file.
    // Reassembling gives the same load file.
    EXPECT_EQ(runTool("again.asm -o again.mm").status, 0);
    EXPECT_EQ(readFile("again.mm"), loadFile);
    // The options work in either order, and -o sends the disassembly to a file instead of the
    // output.
    ToolRun toFile = runTool("--isa isa/isa.asm -d prog/p.mm -o out.asm");
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(readFile("out.asm"), back.out);

    // Mistakes.
    writeFile("plain.asm", "HALT\n");
    writeFile("bad.asm", ".decode 0\n.instr X = 0000 0000 0000 0000 -> 0\nFOO\n");
    // plain.asm must assemble, to a CM image. The case that gives --isa with a control-memory
    // image relies on it.
    EXPECT_EQ(runTool("plain.asm -o plain.cm").status, 0);
    struct Case {
        const char* arguments;
        int status;
        const char* err;
    };
    // Misused arguments give status 2. Files that cannot be used give status 1, with a message
    // that names the file.
    const Case cases[] = {
        {"-d prog/p.mm --isa", 2, "torix5-asm: --isa needs a file name\n"},
        {"-d prog/p.mm --isa a --isa b", 2, "torix5-asm: only one --isa may be given\n"},
        {"prog/p.asm -o x.mm --isa isa/isa.asm", 2, "torix5-asm: --isa goes with -d only\n"},
        {"-d plain.cm --isa isa/isa.asm", 1, "plain.cm: --isa goes with a main-memory image, and this is a CM image\n"},
        {"-d prog/p.mm --isa none.asm", 1, "none.asm: cannot read the file\n"},
        {"-d prog/p.mm --isa plain.asm", 1, "plain.asm: declares no instruction set (.instr)\n"},
        {"-d prog/p.mm --isa prog/p.asm", 1, "prog/p.asm: declares no instruction set (.instr)\n"},
        {"-d prog/p.mm --isa bad.asm", 1, "bad.asm:3: unknown item 'FOO'\n"},
    };
    for (const Case& c : cases) {
        ToolRun mistake = runTool(c.arguments);
        EXPECT_EQ(mistake.status, c.status) << c.arguments;
        EXPECT_EQ(mistake.out, "") << c.arguments;
        const std::string err = mistake.err;
        // Only the text before any "usage:" is compared, so a usage text printed after the message
        // does not affect the test.
        EXPECT_EQ(err.substr(0, err.find("usage:")), c.err) << c.arguments;
    }
}

}  // namespace
