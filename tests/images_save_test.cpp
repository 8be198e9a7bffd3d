// The S command: its dialog, the files it writes, its errors, and images
// that go through Save and Load unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/hex.h"
#include "machine/machine_state.h"
#include "machine/word_format.h"
#include "tests/session.h"

namespace {

// Error 4 is expected for CM ranges and error 3 for MM ranges; the cases in
// RangeAndLetterProblemsLeaveAnEmptyFile show which memory gets which.
const std::string error3 = "\nERROR  3 OUT OF MM ADDRESS LIMIT (0-3FF) ! \n\n";
const std::string error4 = "\nERROR  4 OUT OF CM ADDRESS LIMIT (0-3FF) ! \n\n";
const std::string error17 = "\nERROR 17 I/O ERROR !\n\n";
const std::string memoryPrompt = "   CM OR MM?";

// Console text of one pass up to and including the "    OK ?" answer echo.
std::string passText(char letter, const std::string& name, const std::string& start, const std::string& end,
                     const std::string& okEcho) {
    // The three answers are not echoed after their prompts; they come back together in the SAVE
    // FILE line. The letter is echoed upper case with "M" after it, so an answer of 'c' shows as
    // "CM".
    return memoryPrompt + letter + "M\n   FILE NAME=?   START ADRS ?   END   ADRS ?    SAVE FILE=" + name +
           "  START=" + start + " END=" + end + "\n    OK ?" + okEcho + "\n";
}

// The dialog must carry everything up to and including the answer that ends S at the memory
// prompt; the closing ">>" is the next command prompt.
std::string saveTranscript(const std::string& dialog) { return startupText + ">>SAVE\n" + dialog + ">>" + endText; }

// A distinct 40-bit word for every CM address, and a 16-bit one for MM.
uint64_t cmPattern(unsigned address) {
    // The multiply, shift by 17 and mask spread the address over all 40 bits. Address 0 would hash
    // to 0, the value of a cleared CM word, so it gets all ones instead; a lost write there would
    // otherwise go unseen.
    return address == 0 ? cmWordMask : ((uint64_t(address) * 0x9E3779B97F4A7C15ull) >> 17) & cmWordMask;
}
// The product is truncated to 16 bits; for example, address 1 gives 40503 + 17 = 40520 = 9E48 hex.
// Address 0 gets FFFF so it also differs from a cleared word.
uint16_t mmPattern(unsigned address) { return address == 0 ? 0xFFFF : uint16_t(address * 40503u + 17u); }

// Each test saves and reads files relative to the working directory, which the scratch-directory
// fixture provides.
class SaveCommand : public ScratchDirTest {};

// Lower-case letters and answers are accepted. A start answer with trailing text ("001F remark")
// still saves from 1F. CM lines have a 3-digit address and a 10-digit word, and "." at the memory
// prompt ends S.
TEST_F(SaveCommand, DialogAndFiles) {
    std::string out = runSession(
        "S\n"
        "c\ncm.img\n001F remark\n0020\ny\n"
        "m\nmm.img\n0\n0\nN\n"
        ".\n"
        "E\n");
    EXPECT_EQ(out, saveTranscript(passText('C', "cm.img", "001F remark", "0020", "Y") +
                                  passText('M', "mm.img", "0", "0", "N") + memoryPrompt + ".\n"));
    EXPECT_EQ(readFile("cm.img"), "CM\r\n01F  0000000000\r\n020  0000000000\r\n");
    EXPECT_FALSE(std::filesystem::exists("mm.img"));   // N: no file
}

// The Change command first puts 0123456789 at CM 1F and 8001 at MM 10. Equal start and end save
// exactly one word, and an empty OK answer (echoed as "\r") counts as yes.
TEST_F(SaveCommand, OneWordRangesRoundTrip) {
    std::string out = runSession(
        "C\nCM\n1F\n0123456789\n.\nMM\n0010\n8001\n.\n\n"
        "S\nC\none.cm\n001F\n1F\n\nM\none.mm\n10\n0010\nY\n\n"
        "E\n");
    EXPECT_EQ(out.substr(out.find(">>SAVE")),
              ">>SAVE\n" + passText('C', "one.cm", "001F", "1F", "\r") + passText('M', "one.mm", "10", "0010", "Y") +
                  memoryPrompt + "\r\n>>" + endText);
    EXPECT_EQ(readFile("one.cm"), "CM\r\n01F  0123456789\r\n");
    EXPECT_EQ(readFile("one.mm"), "MM\r\n0010  8001\r\n");

    // A fresh session loads both words back and nothing else.
    runSession("L\none.cm\ny\nL\none.mm\ny\nE\n");
    EXPECT_EQ(machine.CM[0x1F], 0x0123456789ull);
    EXPECT_EQ(machine.MM[0x10], 0x8001);
    // Every other word must still be zero, which shows that Load wrote nothing outside the one
    // saved address.
    for (unsigned a = 0; a < memoryWords; ++a) {
        if (a != 0x1F) {
            EXPECT_EQ(machine.CM[a], 0u) << a;
        }
        if (a != 0x10) {
            EXPECT_EQ(machine.MM[a], 0) << a;
        }
    }
}

TEST_F(SaveCommand, FullCMRoundTrip) {
    // Fill all of CM through the Change walk; it ends itself after 3FF.
    std::string input = "C\nCM\n0\n";
    std::string walk;
    std::string file = "CM\r\n";
    for (unsigned a = 0; a < memoryWords; ++a) {
        input += formatCMWord(cmPattern(a)) + "\n";
        // The Change walk lists each address with its old, cleared value before taking the new
        // word. After 3FF it reports error 4 and returns to DEVICE, where the empty answer ends
        // the command.
        walk += "     " + formatHex3(a) + ":0000000000->";
        file += formatHex3(a) + "  " + formatCMWord(cmPattern(a)) + "\r\n";
    }
    input += "\nS\nC\nfull.cm\n0\n3FF\nY\n.\nE\n";
    EXPECT_EQ(runSession(input), startupText + ">>CHANGE \n   DEVICE ?    FROM ADRS ?" + walk + error4 +
                                     "   DEVICE ?>>SAVE\n" + passText('C', "full.cm", "0", "3FF", "Y") +
                                     memoryPrompt + ".\n>>" + endText);
    EXPECT_EQ(readFile("full.cm"), file);

    EXPECT_EQ(runSession("L\nfull.cm\ny\nE\n"),
              startupText + ">>LOAD\n  FILE NAME=?   LOAD FILE=full.cm\n   OK ?(Y/N): LOADED TO CM\n>>" + endText);
    for (unsigned a = 0; a < memoryWords; ++a) {
        ASSERT_EQ(machine.CM[a], cmPattern(a)) << a;
        // The Load must also refresh the decoded copy of each word, whose ADRS field is the low 9
        // bits.
        ASSERT_EQ(machine.decodedCM[a].ADRS, cmPattern(a) & 0x1FF) << a;
    }
}

// MM files use 4-digit addresses (formatHex4), unlike the 3-digit CM addresses.
TEST_F(SaveCommand, FullMMRoundTrip) {
    std::string input = "C\nMM\n0\n";
    std::string file = "MM\r\n";
    for (unsigned a = 0; a < memoryWords; ++a) {
        input += formatWord(mmPattern(a)) + "\n";
        file += formatHex4(a) + "  " + formatWord(mmPattern(a)) + "\r\n";
    }
    input += "\nS\nM\nfull.mm\n0000\n03FF\ny\n\nE\n";
    std::string out = runSession(input);
    EXPECT_EQ(out.substr(out.find(">>SAVE")),
              ">>SAVE\n" + passText('M', "full.mm", "0000", "03FF", "Y") + memoryPrompt + "\r\n>>" + endText);
    EXPECT_EQ(readFile("full.mm"), file);

    runSession("L\nfull.mm\ny\nE\n");
    for (unsigned a = 0; a < memoryWords; ++a) ASSERT_EQ(machine.MM[a], mmPattern(a)) << a;
}

// At "    OK ?" Y, N and an empty answer are taken; anything else is read
// again without a new prompt; the end of the input is a no.
TEST_F(SaveCommand, ConfirmationAnswers) {
    struct Case {
        const char* answers;
        const char* echo;
        bool saved;
        bool inputEnds;   // nothing follows the answers
    };
    // "Yes" is taken by its first letter. In the mixed case, "x", "?" and " y" (leading space) are
    // all rejected before N. "zzz" followed by the end of input echoes "\r" and saves nothing.
    const Case cases[] = {
        {"y\n", "Y", true, false},
        {"Yes\n", "Y", true, false},
        {"\n", "\r", true, false},
        {"n\n", "N", false, false},
        {"x\n?\n y\nN\n", "N", false, false},
        {"q\nY\n", "Y", true, false},
        {"", "\r", false, true},
        {"zzz\n", "\r", false, true},
    };
    for (const Case& c : cases) {
        // The file is removed first, so the existence check reflects this case alone.
        std::filesystem::remove("k.mm");
        std::string out = runSession("S\nM\nk.mm\n1\n1\n" + std::string(c.answers) + (c.inputEnds ? "" : ".\nE\n"));
        std::string tail = c.inputEnds ? memoryPrompt + "\r\n" : memoryPrompt + ".\n";
        EXPECT_EQ(out, saveTranscript(passText('M', "k.mm", "1", "1", c.echo) + tail)) << c.answers;
        EXPECT_EQ(std::filesystem::exists("k.mm"), c.saved) << c.answers;
        if (c.saved) {
            EXPECT_EQ(readFile("k.mm"), "MM\r\n0001  0000\r\n");
        }
    }
}

TEST_F(SaveCommand, RangeAndLetterProblemsLeaveAnEmptyFile) {
    struct Case {
        char letter;
        const char* start;
        const char* end;
        std::string error;
    };
    const Case cases[] = {
        {'C', "0400", "0400", error4},   // parseHex4 for CM too: 400 is out of the limit
        {'C', "0", "8000", error4},
        {'C', "FFFF", "FFFF", error4},   // start checked first: one report
        {'M', "0400", "0401", error3},
        {'M', "3FF", "FFFF", error3},
        {'C', "20", "10", ""},           // start above end: no message
        {'M', "FFFF", "0", ""},
        {'X', "0", "1", ""},             // no memory of that letter
    };
    for (const Case& c : cases) {
        // The file starts non-empty. It ends up empty after every failing case, so the file is
        // opened and truncated before the range or letter is checked.
        writeFile("old.img", "previous contents");
        std::string out = runSession(std::string("S\n") + c.letter + "\nold.img\n" + c.start + "\n" + c.end + "\nY\n\nE\n");
        std::string pass = passText(c.letter, "old.img", c.start, c.end, "Y");
        EXPECT_EQ(out, saveTranscript(pass + c.error + memoryPrompt + "\r\n")) << c.letter << c.start << c.end;
        EXPECT_TRUE(std::filesystem::exists("old.img"));
        EXPECT_EQ(readFile("old.img"), "") << c.letter << c.start << c.end;
    }
}

TEST_F(SaveCommand, EmptyAnswersEndThePassWithoutAFile) {
    // An empty file name ends the pass straight after FILE NAME, an empty start answer after
    // START, and an empty end answer after END. None of them writes a SAVE FILE line or a file,
    // and the last empty answer ends S.
    std::string out = runSession("S\nC\n\nC\na.cm\n\nm\nb.mm\n0\n\n\nE\n");
    std::string shortPass = memoryPrompt + "CM\n   FILE NAME=?";
    EXPECT_EQ(out, saveTranscript(shortPass + memoryPrompt + "CM\n   FILE NAME=?   START ADRS ?" + memoryPrompt +
                                  "MM\n   FILE NAME=?   START ADRS ?   END   ADRS ?" + memoryPrompt + "\r\n"));
    EXPECT_FALSE(std::filesystem::exists("a.cm"));
    EXPECT_FALSE(std::filesystem::exists("b.mm"));
}

TEST_F(SaveCommand, FileNameAndAddressAnswersAsTyped) {
    // The name is cut to 14 characters; the SAVE FILE line repeats the
    // address answers whole, and parseHex4 reads their first four characters.
    std::string start = "0001 and then a lot of further text that is no part of any address";
    // The Change input puts ABCD and 1234 at MM 1 and 2. The end answer "  02" is read as 2
    // despite its leading spaces, and the 17-letter name keeps its first 14 letters.
    std::string out = runSession("C\nMM\n1\nABCD\n1234\n\n\nS\nM\nabcdefghijklmnopq\n" + start + "\n  02\nY\n.\nE\n");
    EXPECT_EQ(out.substr(out.find(">>SAVE")),
              ">>SAVE\n" + passText('M', "abcdefghijklmn", start, "  02", "Y") + memoryPrompt + ".\n>>" + endText);
    EXPECT_EQ(readFile("abcdefghijklmn"), "MM\r\n0001  ABCD\r\n0002  1234\r\n");
}

TEST_F(SaveCommand, FilesThatCannotBeWritten) {
    std::filesystem::create_directory("folder");
    std::string nulName("a\0b", 3);
    // The cases are a missing directory, an existing directory, a name holding a NUL byte, and
    // /dev/full, which opens but rejects writes. Each one reports error 17 and the dialog goes on
    // to the next pass.
    std::string out = runSession("S\nM\nno/such/dir\n0\n1\nY\nM\nfolder\n0\n1\nY\nM\n" + nulName +
                                 "\n0\n1\nY\nM\n/dev/full\n0\n3FF\nY\nM\nok.mm\n0\n0\nY\n\nE\n");
    EXPECT_EQ(out, saveTranscript(passText('M', "no/such/dir", "0", "1", "Y") + error17 +
                                  passText('M', "folder", "0", "1", "Y") + error17 +
                                  passText('M', nulName, "0", "1", "Y") + error17 +
                                  passText('M', "/dev/full", "0", "3FF", "Y") + error17 +
                                  passText('M', "ok.mm", "0", "0", "Y") + memoryPrompt + "\r\n"));
    // No file "a" appears, so the name is not cut short at the NUL byte.
    EXPECT_FALSE(std::filesystem::exists("a"));
    EXPECT_EQ(readFile("ok.mm"), "MM\r\n0000  0000\r\n");
}

TEST_F(SaveCommand, RoundTripThroughTheProgram) {
    int status = -1;
    std::string out = runProgram(
        "c\ncm\n3FE\nAAAAAAAAAA\n5555555555\n\ns\nc\nimg.cm\n3FD\n3FF\ny\n.\ni\nc\n.\nl\nimg.cm\ny\nd\nc\n3FD\n3FF\n.\ne\n",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("img.cm"), "CM\r\n3FD  0000000000\r\n3FE  AAAAAAAAAA\r\n3FF  5555555555\r\n");
    std::string tail =
        ">>LOAD\n  FILE NAME=?   LOAD FILE=img.cm\n   OK ?(Y/N): LOADED TO CM\n"
        ">>DUMP\n  D?CM\n    START ADRS ?    END   ADRS ?     3FD:0000000000\n     3FE:AAAAAAAAAA\n"
        "     3FF:5555555555\n  D?.\n>>" + endText;
    // Only the tail is compared, because the earlier output (the Change walk and the Save dialog)
    // is checked by the other tests.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

}  // namespace
