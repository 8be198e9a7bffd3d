// The file helpers the commands share: asking for a file name, opening a
// named file, and closing or flushing a file the program wrote (error 17 when
// its bytes did not reach the disk).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "console/console_io.h"
#include "console/written_file.h"
#include "tests/session.h"

namespace {

namespace fs = std::filesystem;

const std::string ioErrorReport = "\nERROR 17 I/O ERROR !\n\n";

TEST(AskFileName, WritesThePromptAndCutsTheNameOrGivesUpOnAnEmptyLine) {
    std::string output;
    consoleAttachStrings("abcdefghijklmnopqrst\n\nshort.mm\n", &output);
    std::string name = "before";
    EXPECT_TRUE(askFileName("  NAME=?", name));
    EXPECT_EQ(name, "abcdefghijklmn");
    EXPECT_FALSE(askFileName("  NAME=?", name));
    EXPECT_EQ(name, "abcdefghijklmn");   // untouched by the empty answer
    EXPECT_TRUE(askFileName("X", name));
    EXPECT_EQ(name, "short.mm");
    EXPECT_FALSE(askFileName("X", name));   // end of input
    EXPECT_EQ(name, "short.mm");
    consoleFlush();
    EXPECT_EQ(output, "  NAME=?  NAME=?XX");
}

TEST_F(ScratchDirTest, OpenNamedFileRefusesANameHoldingANulByte) {
    writeFile("A", "first");
    EXPECT_EQ(openNamedFile(std::string("A\0B", 3), "rb"), nullptr);
    EXPECT_EQ(openNamedFile(std::string("A\0B", 3), "wb"), nullptr);
    EXPECT_EQ(readFile("A"), "first");   // not emptied through the cut name
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);

    FILE* in = openNamedFile("A", "rb");
    ASSERT_NE(in, nullptr);
    std::fclose(in);
    EXPECT_EQ(openNamedFile("missing", "rb"), nullptr);
    EXPECT_EQ(openNamedFile("nodir/x", "wb"), nullptr);
}

TEST_F(ScratchDirTest, ClosingAWrittenFileKeepsItsBytesAndReportsNothing) {
    std::string output;
    consoleAttachStrings("", &output);
    FILE* file = openNamedFile("out.txt", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("AB\r\n", file);
    EXPECT_TRUE(closeWrittenFile(file));
    EXPECT_EQ(file, nullptr);
    consoleFlush();
    EXPECT_EQ(output, "");
    EXPECT_EQ(readFile("out.txt"), "AB\r\n");
}

// /dev/full takes the open and refuses every write when the bytes go out:
// buffered, at the close; unbuffered, at the write itself, so that the close
// has nothing left to fail on and only the file's error mark tells.
TEST(WrittenFile, ARefusedWriteIsReportedOnceWhenTheFileIsClosed) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (bool buffered : {true, false}) {
        std::string output;
        consoleAttachStrings("", &output);
        FILE* file = std::fopen("/dev/full", "wb");
        ASSERT_NE(file, nullptr);
        if (!buffered) std::setvbuf(file, nullptr, _IONBF, 0);
        std::fputs("lost", file);
        EXPECT_FALSE(closeWrittenFile(file)) << buffered;
        EXPECT_EQ(file, nullptr);
        consoleFlush();
        EXPECT_EQ(output, ioErrorReport) << buffered;
    }
}

// A flush that fails is reported once; the failure is then forgotten, so the
// close reports only what was written after it, and a later refused write
// is reported again.
TEST(WrittenFile, AFailedFlushIsReportedOnceAndLaterWritesAreJudgedByThemselves) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    std::string output;
    consoleAttachStrings("", &output);
    FILE* file = std::fopen("/dev/full", "wb");
    ASSERT_NE(file, nullptr);

    flushWrittenFile(file);   // nothing written yet
    consoleFlush();
    EXPECT_EQ(output, "");

    std::fputs("lost", file);
    flushWrittenFile(file);
    consoleFlush();
    EXPECT_EQ(output, ioErrorReport);

    output.clear();
    flushWrittenFile(file);   // nothing new: no second report
    EXPECT_TRUE(closeWrittenFile(file));
    consoleFlush();
    EXPECT_EQ(output, "");

    file = std::fopen("/dev/full", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("lost", file);
    flushWrittenFile(file);
    std::fputs("lost again", file);
    flushWrittenFile(file);
    std::fputs("lost at the close", file);
    EXPECT_FALSE(closeWrittenFile(file));
    consoleFlush();
    EXPECT_EQ(output, ioErrorReport + ioErrorReport + ioErrorReport);
}

}  // namespace
