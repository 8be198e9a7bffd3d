// The L command: its dialog, the header check, the record columns, the
// address limits and load files that stray from the format.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "machine/machine_state.h"
#include "tests/session.h"

namespace {

const std::string error3 = "\nERROR  3 OUT OF MM ADDRESS LIMIT (0-3FF) ! \n\n";
const std::string error4 = "\nERROR  4 OUT OF CM ADDRESS LIMIT (0-3FF) ! \n\n";
const std::string error5 = "\nERROR  5 INVALID LOAD FILE FOMAT !\n\n";
const std::string error17 = "\nERROR 17 I/O ERROR !\n\n";

// The console text of one confirmed L command up to the confirmation.
std::string loadDialog(const std::string& name) {
    return ">>LOAD\n  FILE NAME=?   LOAD FILE=" + name + "\n   OK ?(Y/N):";
}

// Loads `file` in a fresh session; returns the console text between the
// start-up and the final prompt.
std::string loadOutput(const std::string& name = "image.txt") {
    std::string out = runSession("L\n" + name + "\ny\nE\n");
    std::string head = startupText;
    std::string tail = ">>" + endText;
    if (out.compare(0, head.size(), head) != 0 || out.size() < head.size() + tail.size() ||
        out.compare(out.size() - tail.size(), tail.size(), tail) != 0) {
        ADD_FAILURE() << "unexpected session frame: " << out;
        return out;
    }
    return out.substr(head.size(), out.size() - head.size() - tail.size());
}

class LoadCommand : public ScratchDirTest {};

TEST_F(LoadCommand, DialogAndCMRecords) {
    writeFile("prog.cm", "CM\r\n01F  0123456789\r\n000  FFFFFFFFFF\r\n3FF  8000000001\r\n");
    EXPECT_EQ(runSession("L\nprog.cm\nY\nE\n"),
              startupText + loadDialog("prog.cm") + " LOADED TO CM\n>>" + endText);
    EXPECT_EQ(machine.CM[0x1F], 0x0123456789ull);
    EXPECT_EQ(machine.CM[0], 0xFFFFFFFFFFull);
    EXPECT_EQ(machine.CM[0x3FF], 0x8000000001ull);
    EXPECT_EQ(machine.decodedCM[0x3FF].LSRC, 8);   // stored through the decoded copy
    EXPECT_EQ(machine.decodedCM[0x3FF].ADRS, 1);
    EXPECT_EQ(machine.CM[1], 0u);
    EXPECT_EQ(machine.MM[0x1F], 0);
}

TEST_F(LoadCommand, MMRecordsWithLFLineEnds) {
    writeFile("data.mm", "MM\n0010  8001\n03FF  FFFF\n0000  0001");   // no line end after the last record
    EXPECT_EQ(loadOutput("data.mm"), loadDialog("data.mm") + " LOADED TO MM\n");
    EXPECT_EQ(machine.MM[0x10], 0x8001);
    EXPECT_EQ(machine.MM[0x3FF], 0xFFFF);
    EXPECT_EQ(machine.MM[0], 0x0001);
    EXPECT_EQ(machine.CM[0x10], 0u);
}

TEST_F(LoadCommand, DialogEndsEarly) {
    writeFile("prog.cm", "CM\n001  0000000001\n");
    // Empty file name: nothing more is written.
    EXPECT_EQ(runSession("L\n\nE\n"), startupText + ">>LOAD\n  FILE NAME=?>>" + endText);
    // "no" after answers that are neither yes nor no.
    EXPECT_EQ(runSession("L\nprog.cm\n\n y\nno\nE\n"),
              startupText + ">>LOAD\n  FILE NAME=?   LOAD FILE=prog.cm\n   OK ?(Y/N):(Y/N):(Y/N):>>" + endText);
    EXPECT_EQ(machine.CM[1], 0u);
    // The end of the input at the confirmation is a no.
    EXPECT_EQ(runSession("L\nprog.cm\n"),
              startupText + ">>LOAD\n  FILE NAME=?   LOAD FILE=prog.cm\n   OK ?(Y/N):>>" + endText);
    EXPECT_EQ(machine.CM[1], 0u);
}

TEST_F(LoadCommand, FileNameIsCutTo14Characters) {
    writeFile("abcdefghijklmn", "MM\n0001  1234\n");
    EXPECT_EQ(loadOutput("abcdefghijklmnopqrst"), loadDialog("abcdefghijklmn") + " LOADED TO MM\n");
    EXPECT_EQ(machine.MM[1], 0x1234);
}

TEST_F(LoadCommand, FilesThatCannotBeRead) {
    writeFile("a", "MM\n0001  1234\n");
    std::filesystem::create_directory("folder");
    EXPECT_EQ(loadOutput("missing.mm"), loadDialog("missing.mm") + error17);
    EXPECT_EQ(loadOutput("folder"), loadDialog("folder") + error17);
    // A name holding a NUL byte names no file, not even the file "a".
    std::string nulName("a\0b", 3);
    EXPECT_EQ(loadOutput(nulName), loadDialog(nulName) + error17);
    EXPECT_EQ(machine.MM[1], 0);
}

TEST_F(LoadCommand, HeaderLine) {
    struct Case {
        const char* bytes;
        size_t size;
        const char* result;   // the text after the dialog
    };
    const Case cases[] = {
        {"cm\n001  0000000001\n", 0, "error5"},
        {" CM\n001  0000000001\n", 0, "error5"},
        {"C\n001  0000000001\n", 0, "error5"},
        {"C\r\n001  0000000001\r\n", 0, "error5"},
        {"CX\n001  0000000001\n", 0, "error5"},
        {"", 0, "error5"},
        {"\x1A" "CM\n001  0000000001\n", 0, "error5"},
        {"\n", 0, "error5"},
        {"MX\n", 0, "error5"},
        {"C\0M\n", 4, "error5"},
        {"CMAR image of the adder\n005  0000000001\n", 0, " LOADED TO CM\n"},
        {"CM", 0, " LOADED TO CM\n"},   // a valid header and no record
        {"MM\x1A" "0001  FFFF\n", 0, " LOADED TO MM\n"},
    };
    for (const Case& c : cases) {
        std::string bytes = c.size != 0 ? std::string(c.bytes, c.size) : std::string(c.bytes);
        writeFile("image.txt", bytes);
        std::string expected = std::string(c.result) == "error5" ? error5 : c.result;
        EXPECT_EQ(loadOutput(), loadDialog("image.txt") + expected) << bytes;
        EXPECT_EQ(machine.CM[1], 0u) << bytes;
        EXPECT_EQ(machine.MM[1], 0) << bytes;
    }
}

TEST_F(LoadCommand, AddressesAboveTheLimit) {
    writeFile("cm.txt", "CM\n001  0000000001\n400  0000000002\n002  0000000003\nFFF  0000000004\n003  0000000005\n");
    EXPECT_EQ(loadOutput("cm.txt"), loadDialog("cm.txt") + error4 + error4 + " LOADED TO CM\n");
    EXPECT_EQ(machine.CM[1], 1u);
    EXPECT_EQ(machine.CM[2], 3u);
    EXPECT_EQ(machine.CM[3], 5u);
    EXPECT_EQ(machine.CM[0], 0u);

    writeFile("mm.txt", "MM\n0400  1111\n0001  0001\nFFFF  2222\n8000  3333\n0002  0002\n");
    EXPECT_EQ(loadOutput("mm.txt"), loadDialog("mm.txt") + error3 + error3 + error3 + " LOADED TO MM\n");
    EXPECT_EQ(machine.MM[1], 1);
    EXPECT_EQ(machine.MM[2], 2);
    EXPECT_EQ(machine.MM[0], 0);
}

TEST_F(LoadCommand, DuplicatesSeparatorsAndRemarks) {
    writeFile("cm.txt",
              "CM\r\n"
              "020  0000000001\r\n"
              "021xy0000000002 remark behind column 15\r\n"
              "020  00000000FF\r\n"           // the later record wins
              "022::ABCDEF0123456789\r\n"     // column 16 onward is ignored
              "023  12345678\r\n");           // fewer digits: right-aligned
    EXPECT_EQ(loadOutput("cm.txt"), loadDialog("cm.txt") + " LOADED TO CM\n");
    EXPECT_EQ(machine.CM[0x20], 0xFFu);
    EXPECT_EQ(machine.CM[0x21], 2u);
    EXPECT_EQ(machine.CM[0x22], 0xABCDEF0123ull);
    EXPECT_EQ(machine.CM[0x23], 0x12345678ull);

    writeFile("mm.txt", "MM\n0030  1111\n0031--2222;remark\n0030  3333\n0032  ABCDEF\n");
    EXPECT_EQ(loadOutput("mm.txt"), loadDialog("mm.txt") + " LOADED TO MM\n");
    EXPECT_EQ(machine.MM[0x30], 0x3333);
    EXPECT_EQ(machine.MM[0x31], 0x2222);
    EXPECT_EQ(machine.MM[0x32], 0xABCD);
}

// Lines outside the format store nothing and report nothing; above all they
// never write address 0. Fields end at the first character outside 0-9 A-F.
TEST_F(LoadCommand, LinesOutsideTheFormat) {
    writeFile("cm.txt",
              "CM\n"
              "\n"                      // empty
              "     \n"                 // blank
              "1F\n"                    // address only
              "01E  \n"                 // empty data field
              " 01  0000000001\n"       // address field begins with a blank
              "01D  x000000001\n"       // data field begins with no digit
              "01c  0000000007\n"       // lower-case c ends the address: 01
              "1F   12\n"               // address "1F " gives 1F, data "12"
              "002  12 45\n"            // the blank ends the data: 12
              "\r\n"
              "01B");                   // a short last line without line end
    EXPECT_EQ(loadOutput("cm.txt"), loadDialog("cm.txt") + " LOADED TO CM\n");
    EXPECT_EQ(machine.CM[0], 0u);
    EXPECT_EQ(machine.CM[1], 7u);
    EXPECT_EQ(machine.CM[2], 0x12u);
    EXPECT_EQ(machine.CM[0x1F], 0x12u);
    EXPECT_EQ(machine.CM[0x1E], 0u);
    EXPECT_EQ(machine.CM[0x1D], 0u);
    EXPECT_EQ(machine.CM[0x1B], 0u);

    // A record out of the format with an address above the limit is skipped
    // silently as well; the address is only checked on a full record.
    writeFile("mm.txt", "MM\n\n   \n0005\n0005  \n0400\n0006  zz\n1\n0007  7\n");
    EXPECT_EQ(loadOutput("mm.txt"), loadDialog("mm.txt") + " LOADED TO MM\n");
    EXPECT_EQ(machine.MM[0], 0);
    EXPECT_EQ(machine.MM[5], 0);
    EXPECT_EQ(machine.MM[6], 0);
    EXPECT_EQ(machine.MM[7], 7);
}

TEST_F(LoadCommand, CtrlZEndsTheData) {
    // Inside a line: the part before it is the last line.
    writeFile("cm.txt", "CM\r\n001  12\x1A" "34\r\n002  0000000002\r\n");
    EXPECT_EQ(loadOutput("cm.txt"), loadDialog("cm.txt") + " LOADED TO CM\n");
    EXPECT_EQ(machine.CM[1], 0x12u);
    EXPECT_EQ(machine.CM[2], 0u);
    // At the start of a line, as an old editor leaves it at the end of a file.
    writeFile("mm.txt", "MM\r\n0001  0001\r\n\x1A" "0002  0002\r\n");
    EXPECT_EQ(loadOutput("mm.txt"), loadDialog("mm.txt") + " LOADED TO MM\n");
    EXPECT_EQ(machine.MM[1], 1);
    EXPECT_EQ(machine.MM[2], 0);
}

TEST_F(LoadCommand, LongLinesAndBinaryJunk) {
    // Junk of every byte value but LF and Ctrl-Z, NUL and CR included.
    std::string junk;
    for (int i = 0; i < 300000; ++i) {
        char c = char((i * 131 + 7) % 256);
        junk += (c == '\n' || c == '\x1A') ? '\0' : c;
    }
    std::string clean = "MM\r\n0001  1234" + junk + "\r\n" + junk + "\n" + std::string("\0\0\0", 3) +
                        "\n0002  \x80\x81\n0003  5678\n";
    writeFile("mm.txt", clean);
    EXPECT_EQ(loadOutput("mm.txt"), loadDialog("mm.txt") + " LOADED TO MM\n");
    EXPECT_EQ(machine.MM[1], 0x1234);
    EXPECT_EQ(machine.MM[2], 0);
    EXPECT_EQ(machine.MM[3], 0x5678);
    EXPECT_EQ(machine.MM[0], 0);
}

TEST_F(LoadCommand, LoadingKeepsWordsTheFileDoesNotName) {
    writeFile("a.mm", "MM\n0001  1111\n0002  2222\n");
    writeFile("b.mm", "MM\n0002  BBBB\n");
    std::string out = runSession("L\na.mm\ny\nL\nb.mm\ny\nE\n");
    EXPECT_EQ(out, startupText + loadDialog("a.mm") + " LOADED TO MM\n" + loadDialog("b.mm") + " LOADED TO MM\n>>" +
                       endText);
    EXPECT_EQ(machine.MM[1], 0x1111);
    EXPECT_EQ(machine.MM[2], 0xBBBB);
}

}  // namespace
