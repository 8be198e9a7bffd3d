// The share link's format: round trips of what a link carries, the text of
// the link, base64url, and every kind of bad link, through the same steps as
// torix5-share (the format's rules, zlib's deflate and the limited inflate).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "share/share_format.h"
#include "share/zlib_codec.h"

namespace {

// The link of `contents`, made without checking them (so that faulty links
// can be made too).
std::string linkOf(const ShareContents& contents, std::string_view base = "https://example.org/torix5/") {
    // Skips checkContents and checkPackedSize so faulty contents reach the link. deflateBytes is
    // the zlib deflate that torix5-share uses.
    MadeLink made = makeLink(base, deflateBytes(packContents(contents)));
    // A refusal here means the test's own contents were too large for a link, not that they are
    // faulty.
    EXPECT_FALSE(made.refusal) << made.refusal->message;
    return made.link;
}

// A link's data with its prefix, as made for `compressed` bytes.
std::string linkOfCompressed(std::string_view compressed) {
    // Builds the fragment by hand, without makeLink's maxData check, so any bytes become a link,
    // even ones a deflate would never make. The length written is the data's real count, so only
    // the bytes can be at fault.
    std::string data = base64urlEncode(compressed);
    return "#share/1/" + std::to_string(data.size()) + "/" + data;
}

// Opens a link as torix5-share does.
OpenedContents openLink(std::string_view link) {
    // The same three steps as torix5-share. payloadOfLink finds and decodes the data, inflateBytes
    // unpacks it no further than maxUnpacked, and unpackContents reads and checks the container. A
    // problem at any step ends it with empty contents.
    OpenedContents opened;
    LinkPayload payload = payloadOfLink(link);
    if (payload.problem) { opened.problem = payload.problem; return opened; }
    std::string container;
    switch (inflateBytes(payload.compressed, shareFormat::maxUnpacked, container)) {
    // A stream that does not decode or fails its check becomes damagedData's Corrupted problem;
    // one that unpacks past the limit becomes unpacksTooLarge's TooLarge.
    case InflateOutcome::Damaged: opened.problem = damagedData(); return opened;
    case InflateOutcome::TooLarge: opened.problem = unpacksTooLarge(); return opened;
    case InflateOutcome::Whole: break;
    }
    return unpackContents(container);
}

std::string randomBytes(std::size_t size, unsigned seed) {
    // A fixed seed gives the same bytes on every run, so the link sizes derived from them are
    // exact.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// 768 bytes. Since 256 leaves 1 when divided by 3, each repeat shifts every value to the next
// place in base64url's three-byte groups, so each value meets all three places.
std::string allByteValues() {
    std::string bytes;
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    }
    return bytes;
}

// ShareContents has no ==, so fields are compared one by one. File order counts, since a link
// keeps it.
bool sameContents(const ShareContents& a, const ShareContents& b) {
    if (a.title != b.title || a.lines != b.lines || a.files.size() != b.files.size()) return false;
    for (std::size_t i = 0; i < a.files.size(); ++i) {
        if (a.files[i].name != b.files[i].name || a.files[i].bytes != b.files[i].bytes) return false;
    }
    return true;
}

// The names f0.mm, f1.mm, and so on are all different, so only the count can make these contents
// fail.
ShareContents manyFiles(std::size_t count) {
    ShareContents contents;
    for (std::size_t i = 0; i < count; ++i) contents.files.push_back({"f" + std::to_string(i) + ".mm", "MM\r\n"});
    return contents;
}

// Each kind of contents that checkContents accepts must come back through a link unchanged.
TEST(ShareFormat, WhatALinkCarriesComesBackByteForByte) {
    struct Case {
        const char* what;
        ShareContents contents;
    };
    // The cases sit at the edges of what is allowed: no title, files or lines at all; empty files;
    // lines with NUL, a tab or bytes above 7F, which are not line ends; names with blanks at both
    // ends; a name of exactly 255 bytes; exactly maxFiles files.
    std::vector<Case> cases = {
        {"nothing at all", {}},
        {"text files with CR LF, a title and console lines",
         {"Exercise 3: the adder",
          {{"isa.cm", "CM\r\n000  AA1F0F1E01\r\n"}, {"prog.asm", ".mm\n.org 100\nstart: EC00\n"}},
          {"L", "isa.cm", "Y", "R", "0", "5000"}}},
        {"binary files: every byte value, random bytes, an empty file",
         {"", {{"bytes.bin", allByteValues()}, {"noise", randomBytes(3000, 7)}, {"empty", ""}}, {}}},
        {"lines that are empty, blank, hold a NUL, a tab or bytes above 7F",
         {"", {}, {"", "   ", std::string("a\0b", 3), "\tT", "\xA5\xFF"}}},
        {"names of any script, with blanks, and as long as a folder holds",
         {"Übung — 練習",
          {{"Übung 1.asm", "x"}, {"練習.mm", "y"}, {" lead and trail ", "z"}, {std::string(255, 'n'), "w"}},
          {}}},
        {"as many files as a link holds", manyFiles(shareFormat::maxFiles)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Each case must first pass checkContents, so the round trip covers only contents a link
        // may carry.
        EXPECT_FALSE(checkContents(test.contents));
        std::string link = linkOf(test.contents);
        // Through the tool's own path, not through unpackContents alone.
        OpenedContents opened = openLink(link);
        ASSERT_FALSE(opened.problem) << opened.problem->message;
        // Byte for byte: title, names, file bytes and lines, in order.
        EXPECT_TRUE(sameContents(opened.contents, test.contents));
    }
}

// The link's text, the container's layout byte for byte, and the forms in which a link may be
// pasted.
TEST(ShareFormat, LinkText) {
    // Its container is 31 bytes: 4 for the empty title's length, 4 for the file count, 4 + 1 for
    // the name "a", 4 + 5 for "hello", 4 for the line count and 4 + 1 for "R".
    ShareContents contents{"", {{"a", "hello"}}, {"R"}};
    std::string compressed = deflateBytes(packContents(contents));
    std::string data = base64urlEncode(compressed);

    // The base, '#', the prefix with format and data length, the data.
    MadeLink made = makeLink("https://example.org/t5/", compressed);
    // The base, "#share/1/", the data's length in decimal digits, "/", then the data.
    EXPECT_EQ(made.link, "https://example.org/t5/#share/1/" + std::to_string(data.size()) + "/" + data);
    EXPECT_FALSE(made.pastComfortable);
    // Only the 64 characters of base64url and no '=' padding, so the data needs no escaping in an
    // address.
    EXPECT_EQ(data.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    // Without a base, the part from '#' on.
    EXPECT_EQ(makeLink("", compressed).link, made.link.substr(made.link.find('#')));

    // The container: lengths as 32-bit little-endian numbers.
    EXPECT_EQ(packContents(contents), std::string("\0\0\0\0" "\1\0\0\0" "\1\0\0\0" "a" "\5\0\0\0" "hello"
                                                  "\1\0\0\0" "\1\0\0\0" "R",
                                                  31));

    // Opened from the whole address, the part from '#', the part after it,
    // with blanks and line ends around it.
    for (std::string form : {made.link, made.link.substr(made.link.find('#')),
                             made.link.substr(made.link.find('#') + 1), "  " + made.link + "\r\n"}) {
        // Four forms are tried: the whole address, the part from '#', the part after '#', and the
        // whole address with two leading blanks and a CR LF.
        OpenedContents opened = openLink(form);
        ASSERT_FALSE(opened.problem) << form;
        EXPECT_TRUE(sameContents(opened.contents, contents)) << form;
    }

    // Bases: no second '#', no blanks.
    EXPECT_FALSE(baseProblem("https://example.org/t5/index.html?x=1"));
    EXPECT_FALSE(baseProblem(""));
    // baseProblem returns just the sentence; the tool adds its prefix and the usage.
    EXPECT_EQ(baseProblem("https://example.org/#top"), "the address 'https://example.org/#top' has a '#' part already");
    EXPECT_EQ(baseProblem("https://example.org/a b"),
              "the address 'https://example.org/a b' holds a blank or a control character");
}

TEST(ShareFormat, LengthLimits) {
    // Past about 8 KB the maker is warned; the link is made.
    MadeLink comfortable = makeLink("https://example.org/", randomBytes(6000, 1));
    // 6000 random bytes are 8000 characters of data. With the base's 20 and the 14 of
    // "#share/1/8000/", that is 8034 in all, below 8192.
    EXPECT_EQ(comfortable.link.size(), 8034u);
    EXPECT_FALSE(comfortable.pastComfortable);
    MadeLink long_ = makeLink("https://example.org/", randomBytes(6120, 1));
    // 6120 bytes give 8160 characters and 8194 in all, two past comfortableLink. The link is
    // flagged but not refused.
    EXPECT_EQ(long_.link.size(), 8194u);
    EXPECT_TRUE(long_.pastComfortable);
    EXPECT_FALSE(long_.refusal);
    // comfortableWarning takes any length, not only that of a link makeLink made.
    EXPECT_EQ(comfortableWarning(8312),
              "The link is 8312 characters long: mail and chat carry links well up to about 8 KB (8192 "
              "characters) and may cut a longer one.");

    // Exactly at the limit of its data a link is made and opens; one byte
    // more (two characters more) is refused.
    std::size_t mostBytes = shareFormat::maxData / 4 * 3;
    // mostBytes is 49152 bytes, which make 16384 three-byte groups of 4 characters each: exactly
    // maxData's 65536.
    MadeLink atLimit = makeLink("", randomBytes(mostBytes, 3));
    ASSERT_FALSE(atLimit.refusal);
    // Counts only the characters after the last '/', which are the data.
    EXPECT_EQ(atLimit.link.size() - atLimit.link.rfind('/') - 1, shareFormat::maxData);
    // A link at the limit must be read back without a problem too.
    EXPECT_FALSE(payloadOfLink(atLimit.link).problem);
    // One more byte leaves one byte over a whole group, and that byte takes two characters: 65538,
    // past the limit.
    MadeLink pastLimit = makeLink("", randomBytes(mostBytes + 1, 3));
    ASSERT_TRUE(pastLimit.refusal);
    EXPECT_EQ(pastLimit.refusal->fault, ShareFault::TooLarge);
    EXPECT_EQ(pastLimit.refusal->message,
              "The link would have 65538 characters of data: a link has at most 65536. Leave out some files.");
    // A refused link is empty, not cut to fit.
    EXPECT_EQ(pastLimit.link, "");

    // The unpacked size.
    EXPECT_FALSE(checkPackedSize(shareFormat::maxUnpacked));
    ASSERT_TRUE(checkPackedSize(shareFormat::maxUnpacked + 1));
    EXPECT_EQ(checkPackedSize(shareFormat::maxUnpacked + 1)->message,
              "The files and lines come to 4194305 bytes: a link holds at most 4194304.");
}

// Encoding and decoding in both directions, and the texts the decoder must refuse.
TEST(ShareFormat, Base64url) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Without padding, one byte gives 2 characters, two give 3 and three give 4. "\xFB\xFF" is the
    // bits 111110 111111 1111 plus two zero bits, which are characters 62, 63 and 60: "-_8".
    std::vector<Case> cases = {
        {"", ""},          {"f", "Zg"},         {"fo", "Zm8"},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"\xFB\xFF", "-_8"}, {"\xFF\xFF\xFF", "____"}, {std::string("\0\0", 2), "AAA"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(base64urlEncode(test.bytes), test.text);
        EXPECT_EQ(base64urlDecode(test.text), test.bytes) << test.text;
    }
    std::string all = allByteValues();
    EXPECT_EQ(base64urlDecode(base64urlEncode(all)), all);
    // No encoder makes these: a lone last character, padding, characters of
    // the other base64 alphabet, pad bits that are not 0.
    for (const char* text : {"Z", "Zm9vY", "Zg==", "Zm+v", "Zm/v", "Zh", "Zm9"}) {
        // "Z" and "Zm9vY" leave one character over, which no byte count gives. "Zh" leaves the
        // bits 0001 and "Zm9" the bits 01 where an encoder writes zeros. '+' and '/' belong to
        // standard base64 only.
        EXPECT_FALSE(base64urlDecode(text)) << text;
    }
}

// Each kind of bad link must be refused with its fault and its exact message, and none of its
// contents may come back.
TEST(ShareFormat, BadLinks) {
    ShareContents good{"", {{"prog.mm", "MM\r\n0100  EC00\r\n"}}, {"L", "prog.mm", "Y"}};
    const std::string link = linkOf(good, "https://example.org/");
    const std::string fragment = link.substr(link.find('#'));
    // The data begins just after the last '/', since base64url has no '/'.
    const std::size_t dataAt = link.rfind('/') + 1;
    const std::string data = link.substr(dataAt);
    // The length as the link declares it, in decimal.
    const std::string declared = std::to_string(data.size());
    // One character of the data changed to another of the alphabet.
    std::string changed = link;
    // Same length and same alphabet, so the data still decodes; the change shows only when the
    // stream is inflated.
    changed[dataAt + data.size() / 2] = changed[dataAt + data.size() / 2] == 'A' ? 'B' : 'A';
    // A zlib stream that unpacks to far more than a link may hold, in a link
    // of a few kilobytes.
    std::string bomb = linkOfCompressed(deflateBytes(std::string(shareFormat::maxUnpacked + 1, '\0')));
    // Containers that end early or have bytes after their end (their zlib
    // stream is sound: only a made-up link has them).
    std::string packed = packContents(good);
    // A zlib stream that inflates cleanly to a container two bytes short, so only unpackContents
    // can find the fault.
    std::string cutContainer = linkOfCompressed(deflateBytes(packed.substr(0, packed.size() - 2)));
    // One byte after the container's end, inside a sound stream.
    std::string longContainer = linkOfCompressed(deflateBytes(packed + "x"));
    // A line count far past the container's end.
    std::string manyLines = linkOfCompressed(deflateBytes(std::string("\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF", 12)));
    // Bytes after the end of the zlib stream.
    std::string afterStream = linkOfCompressed(deflateBytes(packed) + "z");

    // A link whose only file has this name. It is made without checks, so unpackContents is the
    // one that must refuse the name.
    auto withFile = [](std::string name) {
        return linkOf(ShareContents{"", {{std::move(name), "x"}}, {}});
    };
    // The endings shared by the Corrupted messages and by the Truncated ones.
    const char* const damagedEnd = ". Some of its characters were changed on the way; ask for it again.";
    const char* const askAgain = " Mail and chat may cut long links: ask for it again, perhaps in a file.";

    struct Case {
        const char* what;
        std::string link;
        ShareFault fault;
        std::string message;
    };
    // "#share/17" is reported as an unknown format, not as cut short. Format 0 is Corrupted, not
    // UnknownVersion. A declared length of 65537 is TooLarge, though the data is only four
    // characters. manyLines holds an empty title, no files and a line count of 4294967295 with
    // nothing after it, and is reported as ending too early.
    std::vector<Case> cases = {
        {"an address with no share part", "https://example.org/torix5/", ShareFault::NotALink,
         "This is not a share link of the TORIX-5 simulator: it has no \"#share/\" part."},
        {"another fragment", "https://example.org/#manual", ShareFault::NotALink,
         "This is not a share link of the TORIX-5 simulator: it has no \"#share/\" part."},
        {"nothing", "", ShareFault::NotALink,
         "This is not a share link of the TORIX-5 simulator: it has no \"#share/\" part."},

        {"cut after the prefix", "https://example.org/#share/", ShareFault::Truncated,
         std::string("The link is cut short: it ends before its data.") + askAgain},
        {"cut after the format", "#share/1", ShareFault::Truncated,
         std::string("The link is cut short: it ends before its data.") + askAgain},
        {"cut in the length", "#share/1/" + declared.substr(0, 1), ShareFault::Truncated,
         std::string("The link is cut short: it ends before its data.") + askAgain},
        {"cut before the data", "#share/1/" + declared + "/", ShareFault::Truncated,
         "The link is cut short: it has 0 of its " + declared + " characters of data." + askAgain},
        {"one character short", link.substr(0, link.size() - 1), ShareFault::Truncated,
         "The link is cut short: it has " + std::to_string(data.size() - 1) + " of its " + declared +
             " characters of data." + askAgain},
        {"cut in half", link.substr(0, dataAt + data.size() / 2), ShareFault::Truncated,
         "The link is cut short: it has " + std::to_string(data.size() / 2) + " of its " + declared +
             " characters of data." + askAgain},

        {"format 2", "https://example.org/#share/2/4/AAAA", ShareFault::UnknownVersion,
         "The link is in share format 2, which this simulator does not read (it reads format 1): a newer "
         "version of the simulator made it."},
        {"format 17, cut short", "#share/17", ShareFault::UnknownVersion,
         "The link is in share format 17, which this simulator does not read (it reads format 1): a newer "
         "version of the simulator made it."},

        {"a character changed", changed, ShareFault::Corrupted,
         std::string("The link is damaged: its data does not unpack") + damagedEnd},
        {"a character no link holds", link.substr(0, dataAt + 5) + "%" + link.substr(dataAt + 6),
         ShareFault::Corrupted,
         std::string("The link is damaged: character 6 of its data, '%', is no character of a link") + damagedEnd},
        {"a line break inside", link.substr(0, dataAt + 5) + "\n" + link.substr(dataAt + 5), ShareFault::Corrupted,
         std::string("The link is damaged: character 6 of its data, '\\x0A', is no character of a link") +
             damagedEnd},
        {"a character too many", link + "A", ShareFault::Corrupted,
         "The link is damaged: it has " + std::to_string(data.size() + 1) + " characters of data where " +
             declared + " were made" + damagedEnd},
        {"a format that is no number", "#share/x/4/AAAA", ShareFault::Corrupted,
         std::string("The link is damaged: its format number is no number") + damagedEnd},
        {"format 0", "#share/0/4/AAAA", ShareFault::Corrupted,
         std::string("The link is damaged: its format number is 0, which no link has") + damagedEnd},
        {"a length that is no number", "#share/1/four/AAAA", ShareFault::Corrupted,
         std::string("The link is damaged: its length is no number") + damagedEnd},
        {"data that is no base64url", "#share/1/5/AAAAA", ShareFault::Corrupted,
         std::string("The link is damaged: its data does not decode") + damagedEnd},
        {"bytes after the compressed stream", afterStream, ShareFault::Corrupted,
         std::string("The link is damaged: its data does not unpack") + damagedEnd},
        {"contents that end early", cutContainer, ShareFault::Corrupted,
         std::string("The link is damaged: its contents end too early") + damagedEnd},
        {"more lines than bytes", manyLines, ShareFault::Corrupted,
         std::string("The link is damaged: its contents end too early") + damagedEnd},
        {"bytes after the contents", longContainer, ShareFault::Corrupted,
         std::string("The link is damaged: bytes follow its contents") + damagedEnd},

        {"more data than a link has", "#share/1/65537/AAAA", ShareFault::TooLarge,
         "The link is too large: it has 65537 characters of data, and a link has at most 65536."},
        {"unpacks to too much", bomb, ShareFault::TooLarge,
         "The link is too large: it unpacks to more than 4194304 bytes, the most a link may hold."},

        {"too many files", linkOf(manyFiles(shareFormat::maxFiles + 1)), ShareFault::TooManyFiles,
         "The link holds 65 files: a link holds at most 64."},

        {"a name up the folder tree", withFile("../x"), ShareFault::PathInName,
         "\"../x\" is a path, not a file name: the files of a link all go into one folder, and nowhere else."},
        {"an absolute path", withFile("/etc/x"), ShareFault::PathInName,
         "\"/etc/x\" is a path, not a file name: the files of a link all go into one folder, and nowhere else."},
        {"a folder and a file", withFile("sub/x"), ShareFault::PathInName,
         "\"sub/x\" is a path, not a file name: the files of a link all go into one folder, and nowhere else."},
        {"a path with backslashes", withFile("..\\x"), ShareFault::PathInName,
         "\"..\\x\" is a path, not a file name: the files of a link all go into one folder, and nowhere else."},

        {"an empty name", withFile(""), ShareFault::BadName, "A file has an empty name."},
        {"the folder itself", withFile("."), ShareFault::BadName, "\".\" is not a file name: it names a folder."},
        {"the folder above", withFile(".."), ShareFault::BadName, "\"..\" is not a file name: it names a folder."},
        {"a line end in a name", withFile("a\nb"), ShareFault::BadName,
         "\"a\\x0Ab\" is not a name a folder can hold: it holds a control character."},
        {"a NUL in a name", withFile(std::string("a\0b", 3)), ShareFault::BadName,
         "\"a\\x00b\" is not a name a folder can hold: it holds a control character."},
        {"a terminal's escape in a name", withFile("a\x1B[2Jb"), ShareFault::BadName,
         "\"a\\x1B[2Jb\" is not a name a folder can hold: it holds a control character."},
        {"a control character of the upper half", withFile("a\xC2\x9B" "b"), ShareFault::BadName,
         "\"a\\xC2\\x9Bb\" is not a name a folder can hold: it holds a control character."},
        {"a name that is not UTF-8", withFile("caf\xE9"), ShareFault::BadName,
         "\"caf\\xE9\" is not a name a folder can hold: it is not UTF-8 text."},
        {"a surrogate in UTF-8 form", withFile("a\xED\xA0\x80"), ShareFault::BadName,
         "\"a\\xED\\xA0\\x80\" is not a name a folder can hold: it is not UTF-8 text."},
        {"a name too long", withFile(std::string(256, 'n')), ShareFault::BadName,
         "\"" + std::string(60, 'n') + "...\" is too long for a file name: 256 bytes, where folders hold 255 at most."},
        {"the same name twice", linkOf(ShareContents{"", {{"a.mm", "1"}, {"b.mm", "2"}, {"a.mm", "3"}}, {}}),
         ShareFault::SameNameTwice, "Two files are named \"a.mm\": the files of a link go into one folder."},

        {"a title of two lines", linkOf(ShareContents{"one\ntwo", {}, {}}), ShareFault::BadTitle,
         "The title is not one line of text: it holds a control character."},
        {"a title too long", linkOf(ShareContents{std::string(201, 't'), {}, {}}), ShareFault::BadTitle,
         "The title is 201 bytes long: at most 200 go in a link."},
        {"a console line of two", linkOf(ShareContents{"", {}, {"R", "0\r5000"}}), ShareFault::BadLine,
         "Console line 2 holds a line end (CR or LF): each line of a link is one line."},
    };
    // The good link and its fragment must open, so each case's fault comes from what was changed
    // in it.
    ASSERT_FALSE(openLink(link).problem);
    ASSERT_FALSE(openLink(fragment).problem);
    // The bomb is a short link whose stream inflates past maxUnpacked. A name that is too long is
    // shown in its message by its first 60 characters and "...".
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        OpenedContents opened = openLink(test.link);
        ASSERT_TRUE(opened.problem);
        EXPECT_EQ(opened.problem->fault, test.fault);
        EXPECT_EQ(opened.problem->message, test.message);
        // A refused link gives empty contents, never the part that was read before the fault.
        EXPECT_TRUE(opened.contents.files.empty());
        EXPECT_TRUE(opened.contents.lines.empty());
    }
}

// The rules checkContents applies when making must be the ones unpackContents applies when
// opening.
TEST(ShareFormat, TheSameRulesWhenMaking) {
    // checkContents finds what unpackContents refuses, with the same words.
    struct Case {
        ShareContents contents;
        ShareFault fault;
    };
    // One case for each fault about contents. The other faults concern only the link's text and
    // stream, which checkContents never sees.
    std::vector<Case> cases = {
        {manyFiles(shareFormat::maxFiles + 1), ShareFault::TooManyFiles},
        {{"", {{"../up", "x"}}, {}}, ShareFault::PathInName},
        {{"", {{"a\tb", "x"}}, {}}, ShareFault::BadName},
        {{"", {{"x", "1"}, {"x", "2"}}, {}}, ShareFault::SameNameTwice},
        {{"\x01", {}, {}}, ShareFault::BadTitle},
        {{"", {}, {"a\n"}}, ShareFault::BadLine},
    };
    for (const Case& test : cases) {
        std::optional<ShareProblem> made = checkContents(test.contents);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->fault, test.fault);
        // The same contents put into a link unchecked must be refused on opening with the same
        // fault.
        OpenedContents opened = openLink(linkOf(test.contents));
        ASSERT_TRUE(opened.problem);
        EXPECT_EQ(opened.problem->fault, test.fault);
        // For TooManyFiles only the fault is compared; for the other faults the two messages must
        // match word for word.
        if (test.fault != ShareFault::TooManyFiles) {
            EXPECT_EQ(opened.problem->message, made->message);
        }
    }
}

// Bytes that a terminal could act on, and bytes that are not UTF-8, come out as \xNN.
TEST(ShareFormat, VisibleText) {
    EXPECT_EQ(visibleText("L"), "L");
    // Tab, ESC and DEL are control characters and are escaped; the printable "[31m" between them
    // stays.
    EXPECT_EQ(visibleText("a\tb\x1B[31m\x7F"), "a\\x09b\\x1B[31m\\x7F");
    // UTF-8 letters stay. The lone 0xFF is not UTF-8. C2 85 is valid UTF-8 but encodes a control
    // character, so both its bytes are escaped.
    EXPECT_EQ(visibleText("Übung \xFF \xC2\x85"), "Übung \\xFF \\xC2\\x85");
    // A sequence that announces three bytes but ends after two is not UTF-8, so each of its bytes
    // is escaped.
    EXPECT_EQ(visibleText("\xE2\x82"), "\\xE2\\x82");
}

}  // namespace
