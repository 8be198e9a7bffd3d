// The menu dialog shared by the D and T commands and the S)et, R)eset,
// D)isplay dialogs, and the listing-line writer shared by the dumps and the
// trace listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "console/console_io.h"
#include "console/file_command.h"
#include "console/menu_dialog.h"
#include "tests/run_helpers.h"
#include "tests/session.h"

namespace {

// Sub-commands that show when they run, so the transcript tells whether the
// rest of the word and its line end came first.
void runAlpha() { consoleWrite("<alpha>"); }
void runBeta() { consoleWrite("<beta>"); }

const MenuChoice choices[] = {
    {'A', "LPHA", runAlpha},
    {'B', "ETA", runBeta},
};

MenuHelpLine helpLine = MenuHelpLine::AfterAnswer;

void testMenu() { menuDialog("?", choices, std::size(choices), "HELP", helpLine); }

TEST(MenuDialog, AnswersAndEnds) {
    struct Case {
        MenuHelpLine helpLine;
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        // Lower case picks too; the word is completed before its sub-command runs.
        {MenuHelpLine::AfterAnswer, "a\nBx\n.\n", "?ALPHA\n<alpha>?BETA\n<beta>?.\n"},
        // An empty answer ends it with the CR echo; so does the end of the input.
        {MenuHelpLine::AfterAnswer, "\n", "?\r\n"},
        {MenuHelpLine::AfterAnswer, "", "?\r\n"},
        {MenuHelpLine::AfterAnswer, "x\n?\nA\n\n", "?XHELP\n??HELP\n?ALPHA\n<alpha>?\r\n"},
        {MenuHelpLine::OwnLine, "x\n?\nA\n\n", "?X\nHELP\n??\nHELP\n?ALPHA\n<alpha>?\r\n"},
        // Only the first character counts: ".5" ends, " a" is unknown.
        {MenuHelpLine::AfterAnswer, " a\n.5\nA\n", "? HELP\n?.\n"},
        {MenuHelpLine::OwnLine, " a\n.5\nA\n", "? \nHELP\n?.\n"},
    };
    for (const Case& c : cases) {
        helpLine = c.helpLine;
        EXPECT_EQ(runDialog(c.input, testMenu), c.output) << c.input;
    }
}

class ListingLine : public ScratchDirTest {
protected:
    void TearDown() override {
        closeListingFile();
        ScratchDirTest::TearDown();
    }
    void openListing(const char* name) {
        listingFile = std::fopen(name, "wb");
        ASSERT_NE(listingFile, nullptr);
        listingFileOpen = true;
    }
};

void writeTwoLines() {
    listingWriteLine("ONE");
    listingWriteLine("");
    listingWriteLine("ON CONSOLE", false);
    listingWriteLine("");
}

TEST_F(ListingLine, LineEndsByDestination) {
    ASSERT_FALSE(listingFileOpen);
    EXPECT_EQ(runDialog("", writeTwoLines), "ONE\n\nON CONSOLE\n\n");

    openListing("list.txt");
    // While the file is open, a line meant for the console still goes there with LF.
    EXPECT_EQ(runDialog("", writeTwoLines), "ON CONSOLE\n");
    closeListingFile();
    EXPECT_EQ(readFile("list.txt"), "ONE\r\n\r\n\r\n");

    EXPECT_EQ(listingLineEnd(true), "\r\n");
    EXPECT_EQ(listingLineEnd(false), "\n");
}

}  // namespace
