// Files that cannot be opened, created or written: every such fault is error
// 17, reported once, and the dialog goes on; what the program wrote is on disk
// however the session ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/robustness_support.h"
#include "tests/session.h"

namespace {

namespace fs = std::filesystem;
using namespace robustness;

// /dev/full accepts the open and fails every write: the bytes of the file
// never reach the disk, so the command must not look like a success.
struct WriteFailureCase {
    const char* name;
    bool printerIsFull;         // KOBU.LPT is a link to /dev/full
    std::string session;        // E follows
    std::string errorInPlace;   // the report with what comes before and after it
};

const WriteFailureCase writeFailureCases[] = {
    {"SaveWholeCM", false, "S\nC\n/dev/full\n0\n3FF\nY\n.\nD\nR\n.\n",
     "    OK ?Y\n" + ioError + "   CM OR MM?.\n>>DUMP\n"},
    {"SaveOneWord", false, "S\nM\n/dev/full\n0\n0\n\n.\nD\nR\n.\n",
     "    OK ?\r\n" + ioError + "   CM OR MM?.\n>>DUMP\n"},
    {"ListingOfRegisters", false, "F\n/dev/full\nY\nD\nR\n.\nM\n", " SAVING TO DISK\n  D?.\n" + ioError + ">>MENU\n"},
    {"ListingOfWholeMM", false, "F\n/dev/full\nY\nD\nM\n0\n3FF\n.\nM\n",
     "  D?.\n" + ioError + ">>MENU\n"},
    {"TraceListing", false, "F\n/dev/full\nY\n" + loadPrinter + "T\nG\n0\n5\n.\n",
     " MAX STEPS EXAUSTED\n" + ioError + "  T?.\n>>"},
    {"Printer", true, loadAndRunPrinter + "D\nR\n.\n", " 213 STEPS USED\n" + ioError + ">>DUMP\n"},
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFailure : public ScratchDirTest, public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(WriteFailure, IsReportedOnceAndTheSessionGoesOn) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const WriteFailureCase& c = GetParam();
    writePrinterFiles();
    if (c.printerIsFull) fs::create_symlink("/dev/full", "KOBU.LPT");
    std::string out = runSession(c.session + "E\n");
    EXPECT_NE(out.find(c.errorInPlace), std::string::npos) << out;
    EXPECT_EQ(countOf(out, "ERROR 17"), 1u) << out;
    EXPECT_TRUE(out.ends_with(">>" + endText)) << out;
}

INSTANTIATE_TEST_SUITE_P(Robustness, WriteFailure, ::testing::ValuesIn(writeFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A listing file whose write failed once is reported once; what is listed
// after that is judged by itself (here: it fails again, and is reported again).
TEST_F(ScratchDirTest, EveryFailedListingCommandIsReportedAgain) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    std::string out = runSession("F\n/dev/full\nY\nD\nR\n.\nM\nD\nB\n.\nF\nDISPLAY\nY\nE\n");
    EXPECT_EQ(countOf(out, "ERROR 17"), 2u) << out;
    EXPECT_NE(out.find("  D?.\n" + ioError + ">>MENU"), std::string::npos) << out;
    EXPECT_NE(out.find("  D?.\n" + ioError + ">>FILE"), std::string::npos) << out;
}

// Names that cannot be opened or created: a directory, a path through a
// folder that does not exist, a name holding a NUL byte.
const std::string unopenableNames[] = {"D", "nodir/x", std::string("A\0B", 3)};

struct OpenCase {
    const char* command;
    std::string before;        // console lines before the name
    std::string after;         // console lines after the name; E follows
    std::string errorInPlace;  // the report and how the dialog goes on
};

const OpenCase openCases[] = {
    {"Load", "L\n", "Y\nD\nR\n.\n", "   OK ?(Y/N):" + ioError + ">>DUMP\n  D?REG\nCMAR"},
    {"Save", "S\nM\n", "0\n1\nY\nM\nok.sav\n0\n0\nY\n.\n", "    OK ?Y\n" + ioError + "   CM OR MM?MM\n"},
    {"ListingFile", "F\n", "Y\nD\nR\n.\n", "   OK ?Y\n" + ioError + ">>DUMP\n  D?REG\nCMAR"},
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.command; }

class UnopenableName : public ScratchDirTest,
                       public ::testing::WithParamInterface<std::tuple<OpenCase, std::string>> {};

TEST_P(UnopenableName, IsError17AndTheDialogGoesOn) {
    const auto& [c, name] = GetParam();
    fs::create_directory("D");
    std::string out = runSession(c.before + name + "\n" + c.after + "E\n");
    EXPECT_NE(out.find(c.errorInPlace), std::string::npos) << out;
    EXPECT_EQ(countOf(out, "\nERROR"), 1u) << out;
    EXPECT_TRUE(out.ends_with(">>" + endText)) << out;
    // Nothing was created under a part of the name.
    EXPECT_TRUE(fs::is_directory("D"));
    EXPECT_FALSE(fs::exists("A"));
    EXPECT_FALSE(fs::exists("nodir"));
    if (std::string(c.command) == "Save") {
        EXPECT_EQ(readFile("ok.sav"), "MM\r\n0000  0000\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Robustness, UnopenableName,
                         ::testing::Combine(::testing::ValuesIn(openCases), ::testing::ValuesIn(unopenableNames)),
                         [](const auto& info) {
                             const std::string& name = std::get<1>(info.param);
                             std::string kind = name == "D" ? "Directory" : name == "nodir/x" ? "MissingFolder" : "NulByte";
                             return std::string(std::get<0>(info.param).command) + kind;
                         });

// The device files are named by the machine; when they cannot be used the
// I/O instruction reports error 17 once, the run stops, and the session goes on.
struct DeviceCase {
    const char* name;
    const char* directory;   // made a directory, or nullptr
    bool cardProgram;        // the copy demo (reads cards) instead of the printer program
};

const DeviceCase deviceCases[] = {
    {"PrinterFileIsADirectory", "KOBU.LPT", false},
    {"CardFileIsADirectory", "KOBU.CRD", true},
    {"CardFileIsMissing", nullptr, true},
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class DeviceFileFault : public ScratchDirTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceFileFault, StopsTheRunWithError17) {
    const DeviceCase& c = GetParam();
    writePrinterFiles();
    if (c.directory != nullptr) fs::create_directory(c.directory);
    if (c.cardProgram) fs::copy_file(copyImage, "hi.mm", fs::copy_options::overwrite_existing);
    std::string out = runSession(loadAndRunPrinter + "D\nR\n.\nE\n");
    EXPECT_EQ(countOf(out, "\nERROR"), 1u) << out;
    size_t error = out.find(ioError);
    ASSERT_NE(error, std::string::npos) << out;
    EXPECT_NE(out.find(" CPU HALT !\n", error), std::string::npos) << out;
    EXPECT_NE(out.find(">>DUMP\n  D?REG\n", error), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with(">>" + endText)) << out;
}

INSTANTIATE_TEST_SUITE_P(Robustness, DeviceFileFault, ::testing::ValuesIn(deviceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a session printed and listed is complete on disk when the program has
// ended, whichever way it ended: E, ".", or the end of the input anywhere.
// The real program is run, so nothing but its own shut-down writes the files.
TEST_F(ScratchDirTest, FilesAreCompleteOnDiskWhicheverWayTheSessionEnds) {
    const std::string endings[] = {"E\n", ".\n", "", "E", "D\nR\n", "T\nG\n0\n3\n", "R\n0\n"};
    writePrinterFiles();
    for (const std::string& ending : endings) {
        SCOPED_TRACE("ending: " + ending);
        fs::remove("KOBU.LPT");
        fs::remove("list.txt");
        int status = -1;
        // The registers go to the console first, then into the listing file.
        std::string out = runProgram(loadAndRunPrinter + "D\nR\n.\nF\nlist.txt\nY\nD\nR\n.\n" + ending, &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(out.ends_with("   TORIX-5 TERMINATED \n")) << out;
        EXPECT_EQ(readFile("KOBU.LPT"), printedText);
        size_t header = out.find("  D?REG\n");
        ASSERT_NE(header, std::string::npos) << out;
        header += 8;
        size_t valuesEnd = out.find('\n', out.find('\n', header) + 1);
        std::string lines = out.substr(header, valuesEnd + 1 - header);   // two lines, LF ends
        std::string crlf;
        for (char ch : lines) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        std::string listed = readFile("list.txt");
        // A trace run or a second dump at the end lists more behind the two lines.
        EXPECT_TRUE(listed.starts_with(crlf)) << listed;
        EXPECT_TRUE(listed.ends_with("\r\n")) << listed;
    }
}

}  // namespace
