// Where each word came from (word_sources.h), and the words of the language
// an editor highlights (language_words.h), both against the assembler itself.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "asm/language_words.h"
#include "asm/listing.h"
#include "asm/tests/asm_test_support.h"
#include "asm/word_sources.h"

namespace {

std::map<unsigned, WordSource> sourcesOf(std::string_view source) {
    AssemblyResult result = assembleSource(source, "test.asm");
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors.front());
    return wordSources(source, result);
}

struct Expected {
    unsigned address;
    int line;
    std::vector<std::string> labels;
    std::string items;
};

void expectSources(const std::map<unsigned, WordSource>& got, const std::vector<Expected>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (const Expected& e : expected) {
        auto found = got.find(e.address);
        ASSERT_NE(found, got.end()) << "no source for " << e.address;
        EXPECT_EQ(found->second.line, e.line) << e.address;
        EXPECT_EQ(found->second.labels, e.labels) << e.address;
        EXPECT_EQ(found->second.items, e.items) << e.address;
    }
}

TEST(AsmWordSources, MicroprogramLinesLabelsAndItems) {
    const char* source =
        ".cm\r\n"
        "; a comment line, then a label alone that names the next word\r\n"
        "entry:\r\n"
        "fetch:\tL=PC,R=#1  ADD S=PC READ ; MAR := PC\r\n"
        "\tL = MM  LDIR DISP03 ops\r\n"
        "        .org 010\r\n"
        "ops: two:HALT\r\n"
        "        JUMP fetch;no blank before the comment\r\n"
        "end:";
    expectSources(sourcesOf(source), {
        {0x000, 4, {"entry", "fetch"}, "L=PC R=#1 ADD S=PC READ"},
        {0x001, 5, {}, "L = MM LDIR DISP03 ops"},
        {0x010, 7, {"ops", "two"}, "HALT"},
        {0x011, 8, {}, "JUMP fetch"},
    });
}

TEST(AsmWordSources, MainMemoryLineGivesEachOfItsWords) {
    const char* source =
        ".mm\n"
        ".org 100\n"
        "start: EC00 ED01, start ; three words\n"
        "end:   FFFF\n";
    expectSources(sourcesOf(source), {
        {0x100, 3, {"start"}, "EC00 ED01 start"},
        {0x101, 3, {}, "EC00 ED01 start"},
        {0x102, 3, {}, "EC00 ED01 start"},
        {0x103, 4, {"end"}, "FFFF"},
    });
}

// The examples' microprogram: every word's line is the line the listing
// puts beside the word's address.
TEST(AsmWordSources, AgreeWithTheListingOfTheExamples) {
    const std::string source = readFile(std::string(TORIX5_SOURCE_DIR) + "/examples/isa/isa.asm");
    AssemblyResult result = assembleSource(source, "isa.asm");
    ASSERT_TRUE(result.errors.empty());
    const std::map<unsigned, WordSource> words = wordSources(source, result);
    EXPECT_EQ(words.size(), result.image.words.size());

    std::map<unsigned, int> listed;
    const std::string listing = formatListing(source, result);
    size_t position = listing.find('\n') + 1;   // after the heading
    while (position < listing.size()) {
        size_t end = listing.find('\n', position);
        std::string line = listing.substr(position, end - position);
        position = end + 1;
        if (line == "LABELS") break;
        unsigned address = 0;
        int number = 0;
        if (!line.empty() && line[0] != ' ' &&
            std::sscanf(line.c_str(), "%3x  %*10c %6d", &address, &number) == 2) {
            listed[address] = number;
        }
    }
    ASSERT_EQ(listed.size(), words.size());
    for (const auto& [address, word] : words) EXPECT_EQ(word.line, listed[address]) << address;
}

// Every word an editor is given is one the assembler takes in its place, and
// no name is an item of two kinds.
TEST(AsmLanguageWords, EveryWordAssemblesInItsPlace) {
    const auto kinds = languageWords();
    std::set<std::string> kindNames;
    std::set<std::string> itemNames;
    for (const auto& [kind, words] : kinds) {
        kindNames.insert(kind);
        EXPECT_FALSE(words.empty()) << kind;
        for (const std::string& word : words) {
            std::vector<std::string> forms;
            if (kind == "sequencer") {
                forms = {word, word + " 0", word + " ZER 0"};
            } else if (kind == "condition") {
                forms = {"BRT " + word + " 0"};
            } else if (kind == "lbus" || kind == "rbus" || kind == "sbus") {
                forms = {std::string(1, char(kind[0] - 'a' + 'A')) + "=" + word};
            } else if (kind == "field") {
                forms = {word + "=0"};
            } else if (kind == "directive") {
                // A directive may need operands of its own: it is known when
                // the assembler does not call it unknown.
                for (const std::string& message : assembleSource(word, "t.asm").errors) {
                    EXPECT_EQ(message.find("unknown directive"), std::string::npos) << message;
                }
                EXPECT_NE(assembleSource(word + "x", "t.asm").errors.at(0).find("unknown directive"), std::string::npos);
                continue;
            } else {
                forms = {word};
            }
            const std::string* taken = nullptr;
            for (const std::string& form : forms) {
                if (!taken && assembleSource(form, "t.asm").errors.empty()) taken = &form;
            }
            ASSERT_TRUE(taken) << kind << " " << word;
            // Either case: the form with its word in the other case is taken too.
            std::string other = *taken;
            for (char& c : other) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            EXPECT_TRUE(assembleSource(other, "t.asm").errors.empty()) << other;
            if (kind == "alu" || kind == "shift" || kind == "memory" || kind == "special" || kind == "nothing" ||
                kind == "sequencer") {
                EXPECT_TRUE(itemNames.insert(word).second) << word << " is an item of two kinds";
            }
        }
    }
    EXPECT_EQ(kindNames, (std::set<std::string>{"alu", "shift", "memory", "special", "nothing", "sequencer",
                                                "condition", "lbus", "rbus", "sbus", "field", "directive"}));
    // A name outside the lists is no item.
    EXPECT_FALSE(assembleSource("ADDX", "t.asm").errors.empty());
}

// The manual page lists every word of the language, so --help's pointer to it
// leads to all of them (R0 to R7 are written as that range).
TEST(AsmLanguageWords, TheManualPageListsEveryWord) {
    std::string page = readFile(std::string(TORIX5_SOURCE_DIR) + "/docs/torix5-asm.1");
    for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) page.replace(at, 2, "-");
    const bool registerRange = page.find("R0 to R7") != std::string::npos;
    for (const auto& [kind, words] : languageWords()) {
        for (const std::string& word : words) {
            const bool isRegister = word.size() == 2 && word[0] == 'R' && word[1] >= '0' && word[1] <= '7';
            if (isRegister && registerRange) continue;
            EXPECT_NE(page.find(word), std::string::npos) << kind << " " << word << " is not in docs/torix5-asm.1";
        }
    }
}

}  // namespace
