// Any console input and any load or card file: the program neither crashes
// nor hangs, and every dialog ends cleanly when the input ends inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <string>

#include "tests/robustness_support.h"
#include "tests/session.h"

namespace {

namespace fs = std::filesystem;
using namespace robustness;

constexpr size_t hugeSize = 8u << 20;   // a console line of many megabytes

// A string literal with its NUL bytes.
template <size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// One session through every command and dialog: menu, initialize, load, break
// points, runs, trace points, trace items, trace runs, change, dump, listing
// file, save. Each line is a complete, sensible answer.
const std::string everyDialog =
    "M\nx\n\n"
    "I\nX\nR\nC\nM\n.\n" + loadPrinter +
    "B\nS\n10\n20\n\nD\nR\n20\n.\nX\n.\n"
    "R\n0\n300\nR\nCNT\n-12345\nR\n400\n12abc\n"
    "T\nA\nS\n2\n\nD\nR\n2\n.\n.\nD\nS\nPC\nR1\n.\nD\nR\nPC\n.\n.\nG\n0\n4\nG\nCNT\n-12345\nX\n.\n"
    "C\nR0\n1234\nFLAG\n1\n0\n1\n0\n1\nx\nCM\n3FE\n0123456789\n\nMM\n10\nABCD\n\n.\n"
    "D\nR\nB\nC\n0\n3\nM\n0\n3\nX\n.\n"
    "F\nlist.txt\nY\nD\nR\n.\nF\nDISPLAY\nY\n"
    "S\nC\ncm.sav\n0\n3\nY\nM\nmm.sav\n0\n3\n\nX\nx.sav\n0\n0\nN\n.\n"
    "E\n";

// The session cut after every byte: whatever dialog the input ends in, the
// program ends as after E (the shut-down line last) without waiting or spinning.
TEST_F(ScratchDirTest, EndOfInputInsideEveryDialogEndsTheProgram) {
    writePrinterFiles();
    std::string whole = runSession(everyDialog);
    ASSERT_TRUE(whole.ends_with(">>" + endText)) << whole;
    // The whole session really passes through the dialogs it names.
    for (const char* part : {"  I?", "  B?SET", "STEPS USED", "   TA?", "   TD?", "  T?GO", "   DEVICE ?",
                             "    FROM ADRS ?", "  D?MM", "   NEW OUTPUT FILE=list.txt", "    SAVE FILE=mm.sav"}) {
        EXPECT_NE(whole.find(part), std::string::npos) << part;
    }
    for (size_t cut = 0; cut < everyDialog.size(); ++cut) {
        std::string out = runSession(std::string_view(everyDialog).substr(0, cut));
        ASSERT_TRUE(out.ends_with(endText)) << "input cut after " << cut << " bytes:\n" << out;
        ASSERT_EQ(countOf(out, "TERMINATED"), 1u) << "input cut after " << cut << " bytes";
    }
}

// Standard input is read in chunks: the real program must see the same lines
// as an in-process session, with a CR LF split between two chunks, NUL bytes,
// a line of many megabytes and a last line without a line end.
TEST_F(ScratchDirTest, TheRealProgramReadsTheSameLines) {
    std::string input = std::string(65535, 'x') + "\r\n" +   // its CR ends the first 64 KB
                        "D\r\nR\r\n" + bytes("\0\r\n") + std::string(hugeSize, 'B') + "\r\n.\r\n" +
                        bytes("\0\0\r\n") + "d\r\n\r\nm";
    int status = -1;
    std::string fromProgram = runProgram(input, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fromProgram, runSession(input));
    EXPECT_NE(fromProgram.find("  D?REG\n"), std::string::npos);
    EXPECT_NE(fromProgram.find("  D?BUS\n"), std::string::npos);
    EXPECT_NE(fromProgram.find(">>MENU\n"), std::string::npos);
    EXPECT_TRUE(fromProgram.ends_with("\n>>" + endText));
}

// Console lines of many megabytes, at the prompts that read a character, a
// bounded text, a file name, a decimal number and a hexadecimal value.
struct HugeLineCase {
    const char* name;
    std::string before;     // console lines before the huge one
    char fill;              // the huge line: this byte, many megabytes of it
    std::string after;      // console lines after it; E follows
    std::string expected;   // what the console shows for it
};

const HugeLineCase hugeLineCases[] = {
    // Only the first character counts, and the whole line is one answer.
    {"AtTheCommandPrompt", "", 'x', "", ">> Please key in\n"},
    {"AtTheDumpPrompt", "D\n", 'R', ".\n", "  D?REG\nCMAR"},
    // A file name is cut to 14 characters.
    {"AsAFileName", "L\n", 'n', "Y\n", "   LOAD FILE=nnnnnnnnnnnnnn\n   OK ?(Y/N):" + ioError + ">>"},
    // 8 million nines, taken modulo 10000 hex: 65535, that is -1: no step.
    {"AsTheStepLimit", "R\n0\n", '9', "", " CPU HALT !\n   0 STEPS USED\n>>"},
    // Only the first ten characters of a register value are read.
    {"AsARegisterValue", "C\nR0\n", 'F', "\nD\nR\n.\n", " 0  FFFF 0000 0000"},
    {"AsAYesNoAnswer", "L\nmissing\n", 'y', "", "   OK ?(Y/N):" + ioError + ">>"},
};

void PrintTo(const HugeLineCase& c, std::ostream* os) { *os << c.name; }

class HugeLine : public ScratchDirTest, public ::testing::WithParamInterface<HugeLineCase> {};

TEST_P(HugeLine, IsOneAnswer) {
    const HugeLineCase& c = GetParam();
    std::string input = c.before + std::string(hugeSize, c.fill) + "\n" + c.after + "E\n";
    std::string out = runSession(input);
    EXPECT_NE(out.find(c.expected), std::string::npos) << out.substr(0, 2000);
    EXPECT_TRUE(out.ends_with(">>" + endText)) << out.substr(0, 2000);
    EXPECT_LT(out.size(), 10000u);   // nothing of the huge line is echoed
}

INSTANTIATE_TEST_SUITE_P(Robustness, HugeLine, ::testing::ValuesIn(hugeLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte value, NUL and the 8-bit bytes included, as an answer at every
// menu-like prompt: no command, no sub-command, no crash; the session goes on.
TEST_F(ScratchDirTest, AnyByteAtAnyMenuPromptIsHandled) {
    writePrinterFiles();
    for (int value = 0; value < 256; ++value) {
        if (value == '\n') continue;
        const std::string b(1, char(value));
        SCOPED_TRACE("byte " + std::to_string(value));
        // >>, D?, I?, B?, T?, TA?, TD?, DEVICE?, CM OR MM?, OK ? of F, Y/N of L.
        std::string input = b + "\nD\n" + b + "\n.\nB\n" + b + "\n.\nT\n" + b + "\nA\n" + b + "\n.\nD\n" + b +
                            "\n.\n.\nC\n" + b + "\n.\nS\n" + b + "\nf\n1\n2\nN\n.\nF\nf\n" + b + "\nL\nf\n" + b +
                            "\nN\n" + b + "\nE\n";
        std::string out = runSession(input);
        EXPECT_TRUE(out.ends_with(endText)) << out;
        EXPECT_EQ(countOf(out, "TERMINATED"), 1u);
    }
}

// A console input of random bytes (with line ends among them): the program
// reads it to its end and ends cleanly.
TEST_F(ScratchDirTest, RandomConsoleBytesEndCleanly) {
    writePrinterFiles();
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        std::string input;
        size_t size = random() % 4000;
        for (size_t i = 0; i < size; ++i) {
            unsigned r = random() % 256;
            input += r < 24 ? '\n' : char(random() % 256);
        }
        std::string out = runSession(input);
        ASSERT_TRUE(out.ends_with(endText)) << "round " << round;
    }
}

// Load files outside the format: what loads and what does not.
struct LoadCase {
    const char* name;
    std::string file;
    std::string result;   // " LOADED TO MM" or an error report
    std::string words;    // MM 0000-0003 afterwards, as the D command lists them
    // A run of `longRun` bytes `longFill` put into `file` at `longAt`. The
    // test builds it, so that the cases' megabytes are not made and copied
    // at start-up by every test process of the suite.
    size_t longAt = 0;
    size_t longRun = 0;
    char longFill = 0;
};

std::string fileOf(const LoadCase& c) {
    std::string file = c.file;
    file.insert(c.longAt, c.longRun, c.longFill);
    return file;
}

std::string mmLines(const char* w0, const char* w1, const char* w2, const char* w3) {
    return std::string("     0000:") + w0 + "\n     0001:" + w1 + "\n     0002:" + w2 + "\n     0003:" + w3 + "\n";
}

const LoadCase loadCases[] = {
    {"EmptyFile", "", "\nERROR  5 INVALID LOAD FILE FOMAT !\n\n", mmLines("0000", "0000", "0000", "0000")},
    {"NoLineEndAtAll", "MM", " LOADED TO MM\n", mmLines("0000", "0000", "0000", "0000")},
    {"LastLineWithoutLineEnd", "MM\r\n0001  1234", " LOADED TO MM\n", mmLines("0000", "1234", "0000", "0000")},
    // CR alone ends no line: all of it is the header line.
    {"CarriageReturnsOnly", "MM\r0001  1234\r0002  5678\r", " LOADED TO MM\n",
     mmLines("0000", "0000", "0000", "0000")},
    {"CtrlZInsideARecord", "MM\r\n0001  12\x1A" "34\r\n0002  5678\r\n", " LOADED TO MM\n",
     mmLines("0000", "0012", "0000", "0000")},
    {"CtrlZInTheHeader", "M\x1AM\r\n0001  1234\r\n", "\nERROR  5 INVALID LOAD FILE FOMAT !\n\n",
     mmLines("0000", "0000", "0000", "0000")},
    {"NulAnd8BitBytes", bytes("MM\0\xFF\r\n0001  12\0" "4\r\n\xFF\xFE\r\n0002\0\0" "5678\r\n"),
     " LOADED TO MM\n", mmLines("0000", "0012", "5678", "0000")},
    // A record behind a line of 16 megabytes still loads, and so does the
    // long line's own record.
    {"HugeRemark", "MM\r\n0001  1111\r\n0002  2222\r\n", " LOADED TO MM\n", mmLines("0000", "1111", "2222", "0000"),
     14, 16u << 20, '#'},
    {"HugeHeaderLine", "MM\r\n0003  3333\r\n", " LOADED TO MM\n", mmLines("0000", "0000", "0000", "3333"), 2,
     16u << 20, ' '},
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadFileOutsideTheFormat : public ScratchDirTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadFileOutsideTheFormat, LoadsWhatItCan) {
    const LoadCase& c = GetParam();
    writeFile("f", fileOf(c));
    std::string out = runSession("L\nf\nY\nD\nM\n0\n3\n.\nE\n");
    EXPECT_NE(out.find("   OK ?(Y/N):" + c.result + ">>DUMP"), std::string::npos) << out;
    EXPECT_NE(out.find("    END   ADRS ?" + c.words + "  D?."), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Robustness, LoadFileOutsideTheFormat, ::testing::ValuesIn(loadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Load files of random bytes, with and without a valid header: loading never
// fails but with the reports the format names, and never stores outside MM.
TEST_F(ScratchDirTest, RandomLoadFilesLoadOrAreRefused) {
    std::mt19937 random(54321);
    for (int round = 0; round < 60; ++round) {
        std::string file = round % 3 == 0 ? "" : round % 3 == 1 ? "CM\r\n" : "MM\r\n";
        size_t size = random() % 20000;
        for (size_t i = 0; i < size; ++i) {
            unsigned r = random() % 64;
            file += r == 0 ? '\n' : r < 40 ? "0123456789ABCDEF  \r"[random() % 19] : char(random() % 256);
        }
        writeFile("f", file);
        std::string out = runSession("L\nf\nY\nE\n");
        ASSERT_TRUE(out.ends_with(">>" + endText)) << "round " << round;
        std::string afterConfirm = out.substr(out.find("(Y/N):") + 6);
        for (const char* report : {"ERROR 17", "ERROR  1", "ERROR  6", "ERROR  7"}) {
            EXPECT_EQ(afterConfirm.find(report), std::string::npos) << "round " << round << ": " << report;
        }
    }
}

// Card decks of any bytes reach the printer unchanged; the copy demo copies
// up to its end card "/*". Ctrl-Z ends the deck early: error 12.
struct CardCase {
    const char* name;
    std::string deck;
    std::string printed;
    bool endOfData;   // error 12 stops the run
};

const CardCase cardCases[] = {
    {"NulAnd8BitBytes", bytes("A\0\xFF\x80\r\nB\r\n/*\r\n"), bytes("A\0\xFF\x80\r\nB\r\n"), false},
    // A CR alone ends no card: "/*" behind it is copied, and the deck runs out.
    {"CarriageReturnsWithoutLineFeeds", "A\rB\r/*\rC", "A\rB\r/*\rC", true},
    {"NoEndCard", "AB", "AB", true},
    {"CtrlZBeforeTheEndCard", "AB\x1A/*\r\n", "AB", true},
    {"LongCard", std::string(100000, 'X') + "\r\n/*", std::string(100000, 'X') + "\r\n", false},
};

void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }

class CardDeck : public ScratchDirTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(CardDeck, IsCopiedByteForByte) {
    const CardCase& c = GetParam();
    writePrinterFiles();
    fs::copy_file(copyImage, "hi.mm", fs::copy_options::overwrite_existing);
    writeFile("KOBU.CRD", c.deck);
    std::string out = runSession(loadPrinter + "R\n0\n-12345\nE\n");
    EXPECT_EQ(readFile("KOBU.LPT"), c.printed);
    EXPECT_EQ(out.find("ERROR 12") != std::string::npos, c.endOfData) << out.substr(out.size() - 300);
    EXPECT_EQ(countOf(out, "\nERROR"), c.endOfData ? 1u : 0u);
    EXPECT_TRUE(out.ends_with(">>" + endText));
}

INSTANTIATE_TEST_SUITE_P(Robustness, CardDeck, ::testing::ValuesIn(cardCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
