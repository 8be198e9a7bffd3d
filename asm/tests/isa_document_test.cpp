// examples/isa/ISA.md describes the instruction set that examples/isa/isa.asm
// declares: every table row with a code and a mnemonic must be one
// declaration (its form as declared, its codes exactly the first words the
// declaration takes, a second word where it has one), and every declaration
// must have its row. So the document and the microcode cannot drift apart.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "asm/micro_syntax.h"
#include "asm/tests/asm_test_support.h"

namespace {

struct Row {
    int line;
    std::string code;
    std::string mnemonic;
};

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The rows of every table whose first two columns are "code" and "mnemonic".
std::vector<Row> instructionRows(const std::string& document) {
    std::vector<Row> rows;
    std::istringstream in(document);
    std::string line;
    bool inTable = false;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] != '|') {
            inTable = false;
            continue;
        }
        std::vector<std::string> cells;
        size_t start = 1;
        for (size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
            cells.push_back(trimmed(line.substr(start, bar - start)));
            start = bar + 1;
        }
        if (cells.size() < 2) continue;
        if (cells[0] == "code" && cells[1] == "mnemonic") {
            inTable = true;
            continue;
        }
        if (!inTable || cells[0].starts_with("---")) continue;
        rows.push_back({number, cells[0], cells[1]});
    }
    return rows;
}

int nibbleValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;   // a letter: any value
}

// The first words a code column stands for: four hex digits, a letter for a
// digit that may be anything ("5r00", "E8nn"), or a range of two such codes
// ("E000-E300"); " w" behind it marks a second word.
bool parseCode(const std::string& code, std::set<unsigned>& words, bool& secondWord, std::string& problem) {
    std::string first = code;
    secondWord = false;
    if (first.ends_with(" w")) {
        secondWord = true;
        first.resize(first.size() - 2);
    }
    std::string low = first;
    std::string high = first;
    if (size_t dash = first.find('-'); dash != std::string::npos) {
        low = first.substr(0, dash);
        high = first.substr(dash + 1);
    }
    if (low.size() != 4 || high.size() != 4) {
        problem = "code '" + code + "' is not four digits";
        return false;
    }
    for (unsigned word = 0; word <= 0xFFFF; ++word) {
        bool inside = true;
        for (int k = 0; k < 4 && inside; ++k) {
            const int digit = int(word >> (12 - 4 * k)) & 0xF;
            const int lo = nibbleValue(low[size_t(k)]);
            const int hi = nibbleValue(high[size_t(k)]);
            if ((lo < 0) != (hi < 0)) {
                problem = "code '" + code + "' has a letter at one end of its range only";
                return false;
            }
            if (lo >= 0) inside = digit >= lo && digit <= hi;
        }
        if (inside) words.insert(word);
    }
    return true;
}

std::set<unsigned> wordsOf(const InstructionSet& set, const InstructionDecl& decl) {
    std::set<unsigned> words;
    for (unsigned word = 0; word <= 0xFFFF; ++word) {
        if (decodeFirstWord(set, uint16_t(word)) == &decl) words.insert(word);
    }
    return words;
}

TEST(IsaDocument, InstructionTablesAreTheDeclarations) {
    const std::string dir = std::string(TORIX5_SOURCE_DIR) + "/examples/isa/";
    std::string source;
    std::string document;
    ASSERT_TRUE(readSourceFile(dir + "isa.asm", source));
    ASSERT_TRUE(readSourceFile(dir + "ISA.md", document));
    AssemblyResult micro = assembleSource(source, "isa.asm");
    ASSERT_TRUE(micro.errors.empty()) << micro.errors.front();
    ASSERT_TRUE(micro.instructionSet);
    const InstructionSet& set = *micro.instructionSet;

    const std::vector<Row> rows = instructionRows(document);
    std::set<std::string> documented;
    for (const Row& row : rows) {
        SCOPED_TRACE("ISA.md:" + std::to_string(row.line) + ": " + row.code + " | " + row.mnemonic);
        const InstructionDecl* decl = nullptr;
        for (const InstructionDecl& d : set.instructions) {
            if (d.form() == row.mnemonic) decl = &d;
        }
        ASSERT_NE(decl, nullptr) << "no declaration has this form";
        EXPECT_TRUE(documented.insert(row.mnemonic).second) << "documented twice";
        std::set<unsigned> words;
        bool secondWord = false;
        std::string problem;
        ASSERT_TRUE(parseCode(row.code, words, secondWord, problem)) << problem;
        EXPECT_EQ(secondWord, decl->words == 2);
        const std::set<unsigned> declared = wordsOf(set, *decl);
        if (words != declared) {
            unsigned differing = 0;
            while (words.count(differing) == declared.count(differing)) ++differing;
            ADD_FAILURE() << "the codes differ from the encoding at " << hexText(differing, 4) << ": "
                          << (words.count(differing) ? "in the table, not declared" : "declared, not in the table");
        }
    }
    for (const InstructionDecl& d : set.instructions) {
        EXPECT_EQ(documented.count(d.form()), 1u) << d.form() << " (isa.asm:" << d.line << ") has no row in ISA.md";
    }
}

}  // namespace
