// torix5-share end to end: files and lines into a link, the link shown and
// unpacked, limits, every bad link refused with nothing written, and the
// command line's mistakes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/program_under_test.h"
#include "share/share_format.h"
#include "share/zlib_codec.h"
#include "tests/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using ShareCli = ScratchDirTest;

// What one run of the tool left behind. status is its exit code, or -1 when the process did not
// end by exiting, as after a signal. out and err hold everything it wrote to standard output and
// standard error.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps a word in single quotes for the shell, so that blanks, '#', '$' and control characters in
// an argument reach the tool unchanged. A quote inside is closed, escaped and reopened, so it's
// becomes 'it'\''s'.
std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        // Inside single quotes the shell takes every character as it is, except a quote, which
        // would end the word.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

// Runs the built torix5-share with these arguments in the current folder,
// standard input from `input`.
ToolRun runShare(const std::vector<std::string>& arguments, const std::string& input = "") {
    // Standard input always comes from a file, empty when no input is given, so the tool never
    // waits on the terminal when it reads a link from "-".
    writeFile("tool.in", input);
    std::string command = programUnderTest("TORIX5_SHARE_PROGRAM", TORIX5_SHARE_BINARY);
    for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
    // Both outputs go to files and not to a pipe, so each is read back whole after the tool has
    // exited and compared byte for byte.
    command += " <tool.in >tool.out 2>tool.err";
    int status = std::system(command.c_str());
    ToolRun run;
    // WEXITSTATUS means something only after WIFEXITED. The tests expect 0 for success, 1 for
    // refused contents or links, and 2 for mistakes in the arguments.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile("tool.out");
    run.err = readFile("tool.err");
    // The three files are removed before returning, so filesUnder and fs::exists in the tests see
    // only what the tool itself made.
    for (const char* name : {"tool.in", "tool.out", "tool.err"}) fs::remove(name);
    return run;
}

// The same seed gives the same bytes on every run, so the lengths the tests rely on do not change
// between runs; the low byte of each 32-bit draw is kept.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Every file under `folder` with its bytes, by path relative to it.
std::vector<std::pair<std::string, std::string>> filesUnder(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Only regular files are listed, each by its path relative to folder, so a file in a sub
        // folder would come back as "sub/deck.bin".
        if (entry.is_regular_file()) files.emplace_back(fs::relative(entry.path(), folder).string(), readFile(entry));
    }
    // Sorting removes the iterator's order from the comparison. Bytes compare as in ASCII, with
    // uppercase first, so "EXERCISE.md" sorts before "deck.bin".
    std::sort(files.begin(), files.end());
    return files;
}

// One link made from three files in two folders and six console lines, then shown and unpacked
// twice; what comes out must equal what went in.
TEST_F(ShareCli, MakeShowUnpack) {
    fs::create_directories("teacher/sub");
    std::string binary;
    // All 256 byte values, highest first, so the file holds NUL, CR, LF and bytes that are not
    // UTF-8.
    for (int b = 255; b >= 0; --b) binary += static_cast<char>(b);
    writeFile("teacher/isa.cm", "CM\r\n000  AA1F0F1E01\r\n");
    writeFile("teacher/sub/deck.bin", binary);
    writeFile("teacher/EXERCISE.md", "# Add two numbers\n\nLoad `isa.cm`, then run.\n");
    // A session file: CR LF and LF line ends, an empty line, a last line without LF.
    writeFile("session.txt", "L\r\nisa.cm\nY\n\nE");

    ToolRun made = runShare({"make", "--base", "https://example.org/torix5/", "--title", "Exercise 1 — adding",
                             "teacher/isa.cm", "teacher/sub/deck.bin", "teacher/EXERCISE.md", "--line", "I",
                             "--lines", "session.txt"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    ASSERT_EQ(made.out.back(), '\n');
    // The link is the whole of standard output less its one line end.
    std::string link = made.out.substr(0, made.out.size() - 1);
    // rfind at position 0 tests that the link starts with the base, '#', the prefix and format 1.
    EXPECT_EQ(link.rfind("https://example.org/torix5/#share/1/", 0), 0u) << link;
    // A link with no blanks or line ends can be pasted or mailed as one word.
    EXPECT_EQ(link.find_first_of(" \t\n"), std::string::npos);

    // Files are listed by their names in the link, which keep no folder (teacher/sub/deck.bin
    // becomes deck.bin), with sizes right-aligned. The session's empty line shows as two blanks
    // and nothing after them.
    const std::string description =
        "Title: Exercise 1 — adding\n"
        "3 files:\n"
        "      21 bytes  isa.cm\n"
        "     256 bytes  deck.bin\n"
        "      44 bytes  EXERCISE.md\n"
        "6 lines to type at >>:\n"
        "  I\n"
        "  L\n"
        "  isa.cm\n"
        "  Y\n"
        "  \n"
        "  E\n";
    ToolRun shown = runShare({"show", link});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, description);
    EXPECT_EQ(shown.err, "");

    // The link from standard input, with its line end; the lines into a file.
    ToolRun unpacked = runShare({"unpack", "-", "student", "--lines", "lines.txt"}, made.out);
    // "-" takes the link from standard input; the LF that ends made.out is ignored as a blank
    // around the link.
    EXPECT_EQ(unpacked.status, 0) << unpacked.err;
    EXPECT_EQ(unpacked.out, description);
    EXPECT_EQ(unpacked.err, "");
    using Files = std::vector<std::pair<std::string, std::string>>;
    // Only the bare names come out, all directly in student with no sub folder, and the binary
    // file comes back unchanged.
    EXPECT_EQ(filesUnder("student"), (Files{{"EXERCISE.md", readFile("teacher/EXERCISE.md")},
                                            {"deck.bin", binary},
                                            {"isa.cm", readFile("teacher/isa.cm")}}));
    // Each line gets an LF, the last one too, so the six lines end in six LF.
    EXPECT_EQ(readFile("lines.txt"), "I\nL\nisa.cm\nY\n\nE\n");

    // Into a folder that exists and is empty; the part from '#' on is a link too.
    fs::create_directory("empty");
    // The part from '#' on, without the base, unpacks the same. A folder that exists but is empty
    // is accepted, unlike the full one in UnpackNeverOverwrites.
    ToolRun again = runShare({"unpack", link.substr(link.find('#')), "empty"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(filesUnder("empty"), filesUnder("student"));

    // Without --base: the part from '#' on.
    ToolRun bare = runShare({"make", "teacher/isa.cm"});
    EXPECT_EQ(bare.status, 0);
    // Without --base the output starts at '#'.
    EXPECT_EQ(bare.out.rfind("#share/1/", 0), 0u) << bare.out;
    // bare.out still ends in its LF, which show ignores as it ignores blanks.
    ToolRun bareShown = runShare({"show", bare.out});
    // With no title there is no Title line, and a single file is "1 file", singular.
    EXPECT_EQ(bareShown.out, "1 file:\n      21 bytes  isa.cm\nNo lines to type.\n");

    // Only lines, with what a terminal would take as commands shown harmlessly.
    ToolRun lines = runShare({"make", "--line", "R", "--line", "\x1B]0;x\x07"});
    ASSERT_EQ(lines.status, 0);
    // The ESC and BEL of the second line come out as \x1B and \x07, so show never writes them raw
    // to the terminal.
    EXPECT_EQ(runShare({"show", lines.out}).out, "No files.\n2 lines to type at >>:\n  R\n  \\x1B]0;x\\x07\n");
}

// makeLink's two length limits and checkPackedSize's limit on unpacked bytes, seen from the
// command line.
TEST_F(ShareCli, LongLinksAreWarnedOfAndRefusedPastTheLimit) {
    // Random bytes barely compress, so 6200 of them become about 8.3 K characters of data: past
    // comfortableLink, still below maxData.
    writeFile("noise6k", randomBytes(6200, 1));    // does not compress: about 8.3 K characters
    ToolRun warned = runShare({"make", "--base", "https://example.org/", "noise6k"});
    EXPECT_EQ(warned.status, 0);
    std::size_t length = warned.out.size() - 1;
    EXPECT_GT(length, shareFormat::comfortableLink);
    // The warning goes to standard error with the tool's prefix, while the link is still printed
    // and the status is 0.
    EXPECT_EQ(warned.err, "torix5-share: " + comfortableWarning(length) + "\n");

    writeFile("noise50k", randomBytes(50000, 2));
    // 50000 random bytes give over 66000 characters of base64url, past maxData's 65536. So nothing
    // is printed and the status is 1.
    ToolRun refused = runShare({"make", "--base", "https://example.org/", "noise50k"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind("torix5-share: The link would have ", 0), 0u) << refused.err;
    // Only the end of the message is fixed. The count of characters depends on how deflate packs
    // random bytes.
    EXPECT_NE(refused.err.find(" characters of data: a link has at most 65536. Leave out some files.\n"
                               "No link was made.\n"),
              std::string::npos)
        << refused.err;

    // What does compress goes in, up to what a link unpacks to.
    writeFile("zeros", std::string(3u << 20, '\0'));
    // 3 MiB of zeros compresses to a short link and unpacks to less than maxUnpacked, so the link
    // is made.
    EXPECT_EQ(runShare({"make", "zeros"}).status, 0);
    writeFile("zeros", std::string(shareFormat::maxUnpacked, '\0'));
    ToolRun tooMuch = runShare({"make", "zeros"});
    EXPECT_EQ(tooMuch.status, 1);
    // A file of exactly maxUnpacked bytes still fails. The container adds 25 bytes: five 4-byte
    // numbers (title length, file count, name length, size, line count) and the name "zeros".
    // 4194304 + 25 = 4194329.
    EXPECT_EQ(tooMuch.err,
              "torix5-share: The files and lines come to 4194329 bytes: a link holds at most 4194304.\n"
              "No link was made.\n");
}

// Show and unpack must both refuse each bad link. Unpack must leave no folder, no lines file and
// no file elsewhere behind.
TEST_F(ShareCli, BadLinksWriteNothing) {
    // Builds links straight from the format's functions and skips checkContents, so names and
    // counts that the tool refuses to pack still get into a link.
    auto craft = [](const ShareContents& contents) {
        return makeLink("https://example.org/", deflateBytes(packContents(contents))).link;
    };
    // A good link to take apart: one file, one line, no title.
    const std::string good = craft({"", {{"a.mm", "MM\r\n"}}, {"R"}});
    ShareContents many;
    // 65 files, one more than maxFiles, each with a different name.
    for (int i = 0; i < 65; ++i) many.files.push_back({"f" + std::to_string(i), ""});

    struct Case {
        const char* what;
        std::string link;
        std::string message;
    };
    // "cut short" drops the last three data characters. "damaged" swaps one character for another
    // of the alphabet and keeps the length. The format-3 and 99999 links are refused for what
    // their prefix says.
    std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() - 3), "The link is cut short: it has "},
        {"damaged", good.substr(0, good.size() - 4) + (good[good.size() - 4] == 'x' ? "y" : "x") + good.substr(good.size() - 3),
         "The link is damaged: "},
        {"of a newer format", "https://example.org/#share/3/8/AAAAAAAA", "The link is in share format 3, "},
        {"too large", "https://example.org/#share/1/99999/AAAA", "The link is too large: "},
        {"a path up the tree", craft({"", {{"ok", "1"}, {"../x", "2"}}, {}}), "\"../x\" is a path, not a file name"},
        {"an absolute path", craft({"", {{"/etc/x", "2"}}, {}}), "\"/etc/x\" is a path, not a file name"},
        {"a name no folder holds", craft({"", {{"ok", "1"}, {"a\nb", "2"}}, {}}),
         "\"a\\x0Ab\" is not a name a folder can hold"},
        {"too many files", craft(many), "The link holds 65 files: a link holds at most 64."},
        {"no link at all", "https://example.org/", "This is not a share link of the TORIX-5 simulator"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ToolRun shown = runShare({"show", test.link});
        EXPECT_EQ(shown.status, 1);
        EXPECT_EQ(shown.out, "");
        // Only the start of the message is fixed; the rest depends on the link.
        EXPECT_EQ(shown.err.rfind("torix5-share: " + test.message, 0), 0u) << shown.err;
        // show writes nothing, so it never says that nothing was written.
        EXPECT_EQ(shown.err.find("Nothing was written"), std::string::npos);

        ToolRun unpacked = runShare({"unpack", test.link, "new/folder", "--lines", "lines.txt"});
        EXPECT_EQ(unpacked.status, 1);
        EXPECT_EQ(unpacked.out, "");
        // unpack must fail with show's exact words plus this one line.
        EXPECT_EQ(unpacked.err, shown.err + "Nothing was written.\n");
        EXPECT_FALSE(fs::exists("new"));
        EXPECT_FALSE(fs::exists("lines.txt"));
        // No stray x here or one folder up, where the path-like names of the cases could put one.
        EXPECT_FALSE(fs::exists("x"));
        EXPECT_FALSE(fs::exists("../x"));
    }
}

// unpack refuses a target that is in use before it writes anything, and takes back its own files
// when a later step fails.
TEST_F(ShareCli, UnpackNeverOverwrites) {
    ToolRun made = runShare({"make", "--line", "R", "--title", "t"}, "");
    ASSERT_EQ(made.status, 0);
    writeFile("one.mm", "MM\r\n");
    ToolRun withFile = runShare({"make", "one.mm"});
    ASSERT_EQ(withFile.status, 0);

    // A folder that holds something, a file where the folder should be, an
    // existing lines file: refused before anything is written.
    fs::create_directory("full");
    writeFile("full/mine.asm", "my work");
    // withFile.out keeps its LF, which unpack ignores.
    ToolRun intoFull = runShare({"unpack", withFile.out, "full"});
    EXPECT_EQ(intoFull.status, 1);
    EXPECT_EQ(intoFull.err,
              "torix5-share: full: the folder is not empty; a link unpacks into a new or empty folder only\n"
              "Nothing was written.\n");
    // The folder's own file is left as it was.
    EXPECT_EQ(filesUnder("full"), (std::vector<std::pair<std::string, std::string>>{{"mine.asm", "my work"}}));

    writeFile("plain", "x");
    ToolRun intoFile = runShare({"unpack", withFile.out, "plain"});
    EXPECT_EQ(intoFile.status, 1);
    // A plain file where the folder should be is refused with a message of its own.
    EXPECT_EQ(intoFile.err, "torix5-share: plain: is not a folder\nNothing was written.\n");

    writeFile("lines.txt", "mine");
    // An existing lines file is refused before the folder is made, so "fresh" never appears and
    // lines.txt still holds "mine".
    ToolRun overLines = runShare({"unpack", withFile.out, "fresh", "--lines", "lines.txt"});
    EXPECT_EQ(overLines.status, 1);
    EXPECT_EQ(overLines.err,
              "torix5-share: lines.txt: the file exists already; it is not overwritten\nNothing was written.\n");
    EXPECT_FALSE(fs::exists("fresh"));
    EXPECT_EQ(readFile("lines.txt"), "mine");

    // A lines file that cannot be written takes back the files already written.
    ToolRun noLines = runShare({"unpack", withFile.out, "fresh", "--lines", "no/such/folder/lines.txt"});
    // The lines file fails only after the files are in "fresh". The message ends with the system's
    // text in brackets, and "fresh" must be gone afterwards.
    EXPECT_EQ(noLines.status, 1);
    EXPECT_EQ(noLines.err,
              "torix5-share: no/such/folder/lines.txt: cannot write the file (No such file or directory)\n"
              "Nothing was written.\n");
    EXPECT_FALSE(fs::exists("fresh"));
}

// Mistakes in the arguments give status 2 and the usage. Files or contents the tool refuses give
// status 1 and "No link was made.". In both cases nothing goes to standard output.
TEST_F(ShareCli, CommandLineMistakes) {
    writeFile("a.mm", "MM\r\n");
    fs::create_directory("dir");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const std::string usage =
        "usage: torix5-share make [--base URL] [--title TEXT] [--line TEXT]... [--lines FILE] FILE...\n"
        "       torix5-share show LINK\n"
        "       torix5-share unpack LINK FOLDER [--lines FILE]\n";
    // "dir/../a.mm" is a.mm reached by another path, and both keep only the name a.mm, so the same
    // name appears twice. make takes no "-", although unpack takes it as standard input.
    std::vector<Case> cases = {
        {{}, 2, "torix5-share: no command given\n" + usage},
        {{"pack", "a.mm"}, 2, "torix5-share: unknown command 'pack'\n" + usage},
        {{"make"}, 2, "torix5-share: no files or lines to share\n" + usage},
        {{"make", "--base"}, 2, "torix5-share: --base needs an address\n" + usage},
        {{"make", "--base", "http://x/#y", "a.mm"}, 2,
         "torix5-share: the address 'http://x/#y' has a '#' part already\n" + usage},
        {{"make", "--base", "a", "--base", "b", "a.mm"}, 2, "torix5-share: only one --base may be given\n" + usage},
        {{"make", "--zip", "a.mm"}, 2, "torix5-share: unknown option '--zip'\n" + usage},
        {{"make", "-", "a.mm"}, 2, "torix5-share: '-' is no file name\n" + usage},
        {{"make", "missing.mm"}, 1, "torix5-share: missing.mm: cannot read the file\nNo link was made.\n"},
        {{"make", "dir"}, 1, "torix5-share: dir: cannot read the file\nNo link was made.\n"},
        {{"make", "a.mm", "dir/../a.mm"}, 1,
         "torix5-share: Two files are named \"a.mm\": the files of a link go into one folder.\nNo link was made.\n"},
        {{"make", "--line", "a\rb"}, 1,
         "torix5-share: Console line 1 holds a line end (CR or LF): each line of a link is one line.\n"
         "No link was made.\n"},
        {{"show"}, 2, "torix5-share: no link given\n" + usage},
        {{"show", "x", "y"}, 2, "torix5-share: show takes one link\n" + usage},
        {{"unpack", "x"}, 2, "torix5-share: no folder given\n" + usage},
        {{"unpack", "x", "y", "--lines"}, 2, "torix5-share: --lines needs a file name\n" + usage},
    };
    for (const Case& test : cases) {
        std::string shown;
        // The arguments joined by blanks, so a failing case names itself in the trace.
        for (const std::string& argument : test.arguments) shown += argument + " ";
        SCOPED_TRACE(shown);
        ToolRun run = runShare(test.arguments);
        EXPECT_EQ(run.status, test.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, test.err);
    }
    // --help writes to standard output, beginning with the same usage text, and exits with 0.
    ToolRun help = runShare({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(usage, 0), 0u);
    ToolRun version = runShare({"--version"});
    EXPECT_EQ(version.status, 0);
    // TORIX5_VERSION must be a string literal, which the preprocessor joins to the text before it.
    EXPECT_EQ(version.out, "torix5-share (TORIX-5 simulator) " TORIX5_VERSION "\n");
}

}  // namespace
