// torix5-asm end to end: files in, files and messages out, exit status.

#include <gtest/gtest.h>

#include <filesystem>

#include "asm/tests/asm_test_support.h"

namespace {

using AsmCli = ScratchDirTest;

// The source uses CR LF line ends and holds a comment line, and .org 010 leaves a gap: the load
// file holds records only for 000, 001, 010 and 011.
const char* const microSource =
    ".cm\r\n"
    "; fetch: MAR := PC, PC := PC + 1\r\n"
    "fetch:  L=PC R=#1 ADD S=PC READ\r\n"
    "        L=MM LDIR DISP03 ops\r\n"
    "        .org 010\r\n"
    "ops:    HALT\r\n"
    "        JUMP fetch\r\n";

// The expected bytes: a CM header, then one record per word with a three-digit address and a
// ten-digit word, each line ending in CR LF.
const char* const microLoadFile =
    "CM\r\n"
    "000  AA1F0F1E01\r\n"
    "001  CFFFF50801\r\n"
    "010  FFFFFF1A00\r\n"
    "011  FFFFF01E00\r\n";

// A successful assembly writes only the output file: both standard streams stay empty and the
// status is 0.
TEST_F(AsmCli, AssemblesToLoadFileBytes) {
    writeFile("micro.asm", microSource);
    ToolRun run = runTool("micro.asm -o micro.cm");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile("micro.cm"), microLoadFile);
}

TEST_F(AsmCli, DisassemblesAndReassemblesToTheSameBytes) {
    writeFile("micro.cm", microLoadFile);
    ToolRun run = runTool("-d micro.cm");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The disassembler names labels after their addresses (L000, L010), widens R=#1 to R=#001,
    // begins with .org 000 and ends each line with LF and a comment holding address and word.
    EXPECT_EQ(run.out,
              ".cm\n"
              "        .org 000\n"
              "L000:   L=PC R=#001 ADD S=PC READ               ; 000 AA1F0F1E01\n"
              "        L=MM LDIR DISP03 L010                   ; 001 CFFFF50801\n"
              "        .org 010\n"
              "L010:   HALT                                    ; 010 FFFFFF1A00\n"
              "        JUMP L000                               ; 011 FFFFF01E00\n");
    // Assembling the disassembly again must give the original load file byte for byte, though its
    // labels and line ends differ from the first source.
    writeFile("back.asm", run.out);
    ToolRun again = runTool("back.asm -o back.cm");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(readFile("back.cm"), microLoadFile);

    // -o sends the source to a file instead.
    ToolRun toFile = runTool("-d micro.cm -o listing.asm");
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(readFile("listing.asm"), run.out);
}

TEST_F(AsmCli, MainMemoryImage) {
    writeFile("prog.asm", ".mm\n.org 100\nstart: EC00 ED01 start\n");
    ToolRun run = runTool("prog.asm -o prog.mm");
    EXPECT_EQ(run.status, 0);
    // The label used as a data word assembles to its address, 0100; MM records have four-digit
    // addresses and four-digit words.
    const char* image = "MM\r\n0100  EC00\r\n0101  ED01\r\n0102  0100\r\n";
    EXPECT_EQ(readFile("prog.mm"), image);
    ToolRun dis = runTool("-d prog.mm");
    EXPECT_EQ(dis.status, 0);
    // MM words come back as bare hexadecimal on a single line, the label becoming the number 0100,
    // with the first address as the comment.
    EXPECT_EQ(dis.out, ".mm\n        .org 0100\n        EC00 ED01 0100                          ; 0100\n");
}

TEST_F(AsmCli, ErrorsGoToStandardErrorAndNoFileIsWritten) {
    writeFile("bad.asm", "NOP\nJUMP nowhere\nADD SUB\n");
    ToolRun run = runTool("bad.asm -o bad.cm");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "bad.asm:2: undefined label 'nowhere'\n"
              "bad.asm:3: conflicting values for ALUF: 'ADD' and 'SUB'\n");
    // No output file is created when any error is found.
    EXPECT_FALSE(std::filesystem::exists("bad.cm"));

    // An existing output file is left as it was.
    writeFile("keep.cm", "CM\r\n000  0000000000\r\n");
    EXPECT_EQ(runTool("bad.asm -o keep.cm").status, 1);
    EXPECT_EQ(readFile("keep.cm"), "CM\r\n000  0000000000\r\n");

    writeFile("bad.cm", "CM\r\n3FF  1\r\n400  1\r\n");
    ToolRun dis = runTool("-d bad.cm");
    EXPECT_EQ(dis.status, 1);
    EXPECT_EQ(dis.out, "");
    EXPECT_EQ(dis.err, "bad.cm:3: address 400 is outside CM (000-3FF)\n");
}

TEST_F(AsmCli, CommandLineMistakes) {
    writeFile("a.asm", "NOP\n");
    struct Case {
        const char* arguments;
        const char* firstLine;
    };
    // Each case is a usage mistake with status 2, apart from status 1 for unreadable or faulty
    // input; the usage text follows every message.
    const Case cases[] = {
        {"", "torix5-asm: no input file\n"},
        {"a.asm", "torix5-asm: no output file (-o)\n"},
        {"a.asm -o", "torix5-asm: -o needs a file name\n"},
        {"a.asm b.asm -o c", "torix5-asm: only one input file may be given\n"},
        {"-x a.asm", "torix5-asm: unknown option '-x'\n"},
        {"a.asm -o a.asm", "torix5-asm: the output file 'a.asm' is the input file\n"},
    };
    for (const Case& c : cases) {
        ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_TRUE(run.err.starts_with(c.firstLine)) << c.arguments << ": " << run.err;
        EXPECT_NE(run.err.find("usage: torix5-asm"), std::string::npos);
    }
    // No refused run may touch the input, not even the one naming it as the output.
    EXPECT_EQ(readFile("a.asm"), "NOP\n");

    ToolRun missing = runTool("missing.asm -o out.cm");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "missing.asm: cannot read the file\n");
    EXPECT_FALSE(std::filesystem::exists("out.cm"));

    // A path through a missing directory cannot be written, which gives status 1 and a message
    // naming the path.
    ToolRun unwritable = runTool("a.asm -o no/such/dir/out.cm");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "no/such/dir/out.cm: cannot write the file\n");

    // --help is no error: the usage goes to standard output with status 0.
    ToolRun help = runTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: torix5-asm"));
}

// A directory opens like a file on some systems and reads as nothing; it must
// be refused as unreadable, not assembled as an empty source nor reported as
// a bad load file.
TEST_F(AsmCli, DirectoryAsInputIsRefusedInBothDirections) {
    std::filesystem::create_directory("somedir");
    struct Case {
        const char* arguments;
        const char* outputFile;   // must not be written
    };
    const Case cases[] = {
        {"somedir -o x.cm", "x.cm"},
        {"-d somedir -o x.asm", "x.asm"},
        {"-d somedir", nullptr},
    };
    // Reading the directory as a source, or as a load file with or without -o, must give the same
    // message and status.
    for (const Case& c : cases) {
        ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
        EXPECT_EQ(run.err, "somedir: cannot read the file\n") << c.arguments;
        // The -d run without -o writes to standard output, so it has no file to check.
        if (c.outputFile != nullptr) {
            EXPECT_FALSE(std::filesystem::exists(c.outputFile)) << c.arguments;
        }
    }
}

}  // namespace
