// The share link: files of a folder and console lines packed into the part of
// a web address after its '#', which a browser never sends to any server.
//
//   BASE#share/VERSION/LENGTH/DATA
//
// DATA is the base64url text (no padding) of a zlib stream (deflate with its
// two-byte header and Adler-32 check, as a browser's CompressionStream
// ('deflate') makes it) of the container; LENGTH is DATA's length in
// characters, so that a link cut short in a mail says so instead of looking
// damaged. The container (version 1), every length a 32-bit little-endian
// number:
//
//   title length, title (UTF-8)
//   file count, then for each file: name length, name (UTF-8), size, bytes
//   line count, then for each line: length, bytes
//
// and nothing after it.
//
// This file holds every rule of the format (the link's text, the container,
// the names a file may have, the limits and the messages); the compression
// itself is left to the face: zlib in the command-line tool, the browser's
// streams in the page. So a link is made in three steps (checkContents,
// packContents, the face's deflate, makeLink) and opened in three
// (payloadOfLink, the face's inflate limited to maxUnpacked bytes,
// unpackContents).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SharedFile {
    std::string name;    // a file name of one folder (no path), UTF-8
    std::string bytes;
};

struct ShareContents {
    std::string title;                 // names the workspace a link opens in; may be empty
    std::vector<SharedFile> files;
    std::vector<std::string> lines;    // console lines to type, each without its line end
};

namespace shareFormat {
constexpr unsigned version = 1;
constexpr std::string_view prefix = "share/";                // what the part after '#' begins with
constexpr std::size_t comfortableLink = 8192;  // characters of a whole link that mail and chat carry well
constexpr std::size_t maxData = 65536;         // characters of DATA, the most a link may have
constexpr std::size_t maxUnpacked = 4u << 20;  // bytes of the container, the most a link may unpack to
constexpr std::size_t maxFiles = 64;
constexpr std::size_t maxNameBytes = 255;      // the longest file name most file systems hold
constexpr std::size_t maxTitleBytes = 200;
}  // namespace shareFormat

// What is wrong with a link or with what a link is to carry.
enum class ShareFault {
    NotALink,          // no "#share/" part
    UnknownVersion,    // a format this program does not read
    Truncated,         // fewer characters than the link says it has
    Corrupted,         // characters changed: the data does not decode, unpack or check
    TooLarge,          // more characters or unpacked bytes than allowed
    TooManyFiles,
    PathInName,        // a file name with a folder in it: "../x", "/etc/x", "a\b"
    BadName,           // a name no folder can hold: empty, ".", "..", control characters, not UTF-8, too long
    SameNameTwice,
    BadTitle,          // not one line of UTF-8 text, or too long
    BadLine,           // a console line holding a line end
};

struct ShareProblem {
    ShareFault fault;
    std::string message;    // a sentence or two for the person who made or opened the link
};

// Whether the contents may go into a link: the first problem found, if any.
// (The unpacked size is checked by packContents' caller through maxUnpacked.)
std::optional<ShareProblem> checkContents(const ShareContents& contents);

// The container's bytes. It does not check the contents (tests use that to
// make faulty links); checkContents does.
std::string packContents(const ShareContents& contents);

// A problem when the packed contents are larger than maxUnpacked.
std::optional<ShareProblem> checkPackedSize(std::size_t packedBytes);

// The link for the compressed container: base (an address without a '#'; may
// be empty, giving the part from '#' on), '#', the prefix, version, length and
// data. Refused when the data would be longer than maxData.
struct MadeLink {
    std::string link;
    std::optional<ShareProblem> refusal;
    bool pastComfortable = false;      // longer than comfortableLink
};
MadeLink makeLink(std::string_view base, std::string_view compressed);

// What a face tells the maker of a link past comfortableLink characters.
std::string comfortableWarning(std::size_t linkLength);

// Whether an address can be a link's base: no '#', no blanks or control characters.
std::optional<std::string> baseProblem(std::string_view base);

// The compressed container of a link: the link may be a whole address, the
// part from '#' on, or the part after it; blanks around it are ignored.
struct LinkPayload {
    std::string compressed;
    std::optional<ShareProblem> problem;
};
LinkPayload payloadOfLink(std::string_view link);

// The problems the face's inflate finds: a stream that does not decode or
// fails its check, and one that unpacks past maxUnpacked bytes.
ShareProblem damagedData();
ShareProblem unpacksTooLarge();

// The contents of an unpacked container, checked as checkContents does.
struct OpenedContents {
    ShareContents contents;
    std::optional<ShareProblem> problem;
};
OpenedContents unpackContents(std::string_view container);

// base64url without padding, as in the link.
std::string base64urlEncode(std::string_view bytes);
std::optional<std::string> base64urlDecode(std::string_view text);

// A text shown safely on a terminal or in a message: control characters and
// bytes that are not UTF-8 as \xNN escapes, everything else as it is.
std::string visibleText(std::string_view bytes);
