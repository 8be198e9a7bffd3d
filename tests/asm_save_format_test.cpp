// The microassembler writes its load files in the form the S command saves:
// for a source without gaps, the file torix5-asm makes and the file S writes
// for the same range, after L has loaded the first, are the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/program_under_test.h"
#include "tests/session.h"

namespace {

struct GapFreeSource {
    const char* name;
    const char* text;
    char memory;         // the answer to "   CM OR MM?"
    const char* start;   // the range the source fills, as typed at S
    const char* end;
};

const GapFreeSource sources[] = {
    // From 000, with words whose leading digits are 0 (L=R0) and a word of
    // all ones in the raw fields.
    {"low.asm",
     ".cm\n"
     "start:  R=#5 S=R1\n"
     "loop:   L=R1 R=#1 SUB S=R1\n"
     "        BRF ZER loop\n"
     "        L=R0 R=R0 ADD SHL S=R0 READ DECC JUMP 0\n"
     "        LSRC=15 RSRC=15 ALUF=7 SHFT=7 SDST=15 MEMC=3 SEQ=15 COND=7 SPEC=15 ADRS=1FF\n"
     "        HALT\n",
     'C', "0", "5"},
    // The last words of CM, addresses 3FC-3FF.
    {"high.asm",
     ".cm\n"
     "        .org 3FC\n"
     "top:    L=PC R=#1 ADD S=PC READ\n"
     "        L=MM LDIR DISP03 3F0\n"
     "        CALL top\n"
     "        RETURN\n",
     'C', "3FC", "3FF"},
    // MM words from 0000 (zero, all ones, a label's address) and the last
    // words of MM.
    {"words.asm",
     ".mm\n"
     "start:  0000 FFFF 00A5 start+2\n"
     "        8001 7FFF\n",
     'M', "0", "5"},
    {"top.asm",
     ".mm\n"
     "        .org 03FD\n"
     "        EC00 0001 FFFF\n",
     'M', "3FD", "3FF"},
};

class AsmSaveFormatTranscripts : public ScratchDirTest {};

TEST_F(AsmSaveFormatTranscripts, AssembledFileIsWhatSaveWritesForTheSameRange) {
    for (const GapFreeSource& s : sources) {
        SCOPED_TRACE(s.name);
        writeFile(s.name, s.text);
        std::string command = programUnderTest("TORIX5_ASM_PROGRAM", TORIX5_ASM_BINARY) + " " + s.name + " -o assembled.img";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string assembled = readFile("assembled.img");
        ASSERT_TRUE(assembled.starts_with(s.memory == 'C' ? "CM\r\n" : "MM\r\n")) << assembled;

        std::string out = runSession(std::string("L\nassembled.img\ny\n") + "S\n" + s.memory + "\nsaved.img\n" +
                                     s.start + "\n" + s.end + "\ny\n.\nE\n");
        EXPECT_NE(out.find(s.memory == 'C' ? " LOADED TO CM\n" : " LOADED TO MM\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
        EXPECT_EQ(readFile("saved.img"), assembled);

        std::filesystem::remove("assembled.img");
        std::filesystem::remove("saved.img");
    }
}

}  // namespace
