// The assembler's listing (-l): source lines beside addresses and words, the
// label table, and the command line around it.

#include <gtest/gtest.h>

#include <filesystem>

#include "asm/listing.h"
#include "asm/tests/asm_test_support.h"

namespace {

std::string listingOf(std::string_view source) {
    AssemblyResult result = assembleSource(source, "test.asm");
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors.front());
    return formatListing(source, result);
}

TEST(AsmListing, MicroprogramLinesLabelsAndOrg) {
    const char* source =
        "; fetch: MAR := PC, PC := PC + 1\r\n"
        "fetch:  L=PC R=#1 ADD S=PC READ\r\n"
        "\tL=MM LDIR DISP03 ops\r\n"
        "\r\n"
        "        .org 010\r\n"
        "ops:    HALT            ; stop\r\n"
        "        JUMP fetch\r\n"
        "alias:\r\n";
    // A microprogram listing uses three address digits and ten word digits under the heading ADR;
    // the LABELS table follows one empty line.
    EXPECT_EQ(listingOf(source),
              "ADR  WORD        LINE  SOURCE\n"
              "                    1  ; fetch: MAR := PC, PC := PC + 1\n"
              "000  AA1F0F1E01     2  fetch:  L=PC R=#1 ADD S=PC READ\n"
              "001  CFFFF50801     3          L=MM LDIR DISP03 ops\n"
              "                    4\n"
              "                    5          .org 010\n"
              "010  FFFFFF1A00     6  ops:    HALT            ; stop\n"
              "011  FFFFF01E00     7          JUMP fetch\n"
              "                    8  alias:\n"
              "\n"
              "LABELS\n"
              "000  fetch\n"
              "010  ops\n"
              "012  alias\n");
}

// A main-memory listing widens the address to four digits and narrows the word to four, under the
// heading ADDR.
TEST(AsmListing, MainMemoryLineWithSeveralWords) {
    const char* source =
        ".mm\n"
        ".org 100\n"
        "start: EC00 ED01 start\n"
        "end:   FFFF\n";
    EXPECT_EQ(listingOf(source),
              "ADDR  WORD  LINE  SOURCE\n"
              "               1  .mm\n"
              "               2  .org 100\n"
              "0100  EC00     3  start: EC00 ED01 start\n"
              "0101  ED01\n"
              "0102  0100\n"
              "0103  FFFF     4  end:   FFFF\n"
              "\n"
              "LABELS\n"
              "0100  start\n"
              "0103  end\n");
}

TEST(AsmListing, LabelsSortByAddressThenName) {
    std::string listing = listingOf("zed: NOP\nbeta: alpha: NOP\n");
    // Both labels at 001 sort by name, so alpha precedes beta though beta was written first. zed
    // leads because its address is lower, though its name sorts last.
    EXPECT_TRUE(listing.ends_with("LABELS\n000  zed\n001  alpha\n001  beta\n")) << listing;
}

using AsmListingCli = ScratchDirTest;

const char* const countSource =
    "; counts R1 down from 3\n"
    "start:  R=#3 S=R1\n"
    "loop:   L=R1 R=#1 SUB S=R1\n"
    "        BRF ZER loop\n"
    "        HALT\n";

TEST_F(AsmListingCli, ListingBesideAnUnchangedLoadFile) {
    writeFile("count.asm", countSource);
    ToolRun plain = runTool("count.asm -o plain.cm");
    ASSERT_EQ(plain.status, 0);
    // The same source is assembled once without -l and once with it, so the two load files can be
    // compared byte for byte.
    ToolRun listed = runTool("count.asm -o listed.cm -l count.lst");
    EXPECT_EQ(listed.status, 0);
    // A successful run with -l writes nothing to standard output or standard error.
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err, "");
    // The load file does not depend on -l.
    EXPECT_EQ(readFile("listed.cm"), readFile("plain.cm"));
    // The load file ends its lines in CR LF, while the listing below uses LF alone.
    EXPECT_EQ(readFile("plain.cm"),
              "CM\r\n000  FAFC7F1E03\r\n001  1A3C7F1E01\r\n002  FFFFF41E01\r\n003  FFFFFF1A00\r\n");
    EXPECT_EQ(readFile("count.lst"),
              "ADR  WORD        LINE  SOURCE\n"
              "                    1  ; counts R1 down from 3\n"
              "000  FAFC7F1E03     2  start:  R=#3 S=R1\n"
              "001  1A3C7F1E01     3  loop:   L=R1 R=#1 SUB S=R1\n"
              "002  FFFFF41E01     4          BRF ZER loop\n"
              "003  FFFFFF1A00     5          HALT\n"
              "\n"
              "LABELS\n"
              "000  start\n"
              "001  loop\n");
}

// An undefined label is an assembly error, status 1. Neither the load file is created nor the
// existing listing replaced, so keep.lst still holds its old text.
TEST_F(AsmListingCli, NoListingWhenTheSourceHasErrors) {
    writeFile("bad.asm", "NOP\nJUMP nowhere\n");
    writeFile("keep.lst", "old listing\n");
    ToolRun run = runTool("bad.asm -o bad.cm -l keep.lst");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "bad.asm:2: undefined label 'nowhere'\n");
    EXPECT_FALSE(std::filesystem::exists("bad.cm"));
    EXPECT_EQ(readFile("keep.lst"), "old listing\n");
}

// Command-line mistakes end with status 2, apart from the status 1 of the unwritable listing at
// the end. No case creates the load file.
TEST_F(AsmListingCli, CommandLineMistakesAndUnwritableListing) {
    writeFile("a.asm", "NOP\n");
    writeFile("a.cm", "CM\r\n000  FFFFFF1E00\r\n");
    struct Case {
        const char* arguments;
        const char* firstLine;
    };
    const Case cases[] = {
        {"a.asm -o b.cm -l", "torix5-asm: -l needs a file name\n"},
        {"a.asm -o b.cm -l x -l y", "torix5-asm: only one -l may be given\n"},
        {"-d a.cm -l x", "torix5-asm: -l goes with assembling only\n"},
        {"a.asm -o b.cm -l a.asm", "torix5-asm: the listing file 'a.asm' is the input file\n"},
        {"a.asm -o b.cm -l b.cm", "torix5-asm: the listing file 'b.cm' is the output file\n"},
    };
    for (const Case& c : cases) {
        ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        // Only the first line of standard error is compared, so any text after it is not checked.
        EXPECT_TRUE(run.err.starts_with(c.firstLine)) << c.arguments << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists("b.cm")) << c.arguments;
    }
    // Naming the input as the listing must leave the input untouched.
    EXPECT_EQ(readFile("a.asm"), "NOP\n");

    ToolRun unwritable = runTool("a.asm -o b.cm -l no/such/dir/a.lst");
    EXPECT_EQ(unwritable.status, 1);
    // The error names the path exactly as it was given.
    EXPECT_EQ(unwritable.err, "no/such/dir/a.lst: cannot write the file\n");
}

TEST_F(AsmListingCli, HelpAndVersion) {
    ToolRun help = runTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("usage: torix5-asm SOURCE -o LOADFILE [-l LISTING]")) << help.out;
    // The leading newline and two spaces require each option to begin its own indented line of the
    // help text.
    for (const char* option : {"\n  -o FILE", "\n  -l LISTING", "\n  -d ", "\n  -h, --help", "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(runTool("-h").out, help.out);

    ToolRun version = runTool("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    // The version text is built from the TORIX5_VERSION macro, so it follows whatever version the
    // build defines.
    EXPECT_EQ(version.out, "torix5-asm (TORIX-5 simulator) " TORIX5_VERSION "\n");
}

}  // namespace
