/*
 * Checks, packs, links and reopens what a share link carries: a title, named files and console
 * lines. Making a link runs checkContents, then packContents into a container where each text is a
 * four-byte little-endian length followed by its bytes, then checkPackedSize; makeLink then takes
 * the compressed container and writes it as base64url text after the base address, the prefix, the
 * format version and the data's length. Opening runs the other way: payloadOfLink parses and
 * decodes the fragment back to compressed bytes, and unpackContents reads the inflated container
 * and holds it to the same checkContents rules. Each failure comes back as a ShareProblem with a
 * fault kind and a message for people, with odd bytes shown through visibleText.
 */
#include "share/share_format.h"

#include <cstdint>
#include <unordered_set>

namespace {

// ---- text ---------------------------------------------------------------------

// The length of the UTF-8 sequence at `at` and its code point, or 0 when the
// bytes there are no well-formed sequence (overlong forms, surrogates and code
// points past 10FFFF included).
std::size_t utf8Sequence(std::string_view text, std::size_t at, char32_t& codePoint) {
    // The cast to unsigned char lets the masks and comparisons below see bytes 0x80 to 0xFF as
    // they are, not as negative chars; `at` must be inside text, as the callers' loops keep it.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char first = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    // The lead byte gives the length: 110xxxxx two bytes, 1110xxxx three, 11110xxx four; a lone
    // continuation byte or F8 to FF falls to the last branch. `least` is the smallest code point
    // that needs that length, so an overlong form such as C0 80 (code point 0, below 0x80) is
    // refused at the end.
    if (first < 0x80) { codePoint = first; return 1; }
    if ((first & 0xE0) == 0xC0) { length = 2; value = first & 0x1F; least = 0x80; }
    else if ((first & 0xF0) == 0xE0) { length = 3; value = first & 0x0F; least = 0x800; }
    else if ((first & 0xF8) == 0xF0) { length = 4; value = first & 0x07; least = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the text is not well-formed; checking before the loop keeps
    // every read inside the text.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        // Each following byte must be 10xxxxxx and adds its low six bits: E2 82 AC gives 0x02,
        // then 0x82, then 0x20AC, three bytes long.
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // F4 90 80 80 comes to 0x110000, past the last code point, and ED A0 80 to 0xD800, a
    // surrogate: both are refused.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    codePoint = value;
    return length;
}

bool isControl(char32_t codePoint) {
    // The C0 controls, DEL and the C1 range 0x80 to 0x9F; tab, CR and LF are below 0x20, so names
    // and titles may hold none of them.
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

enum class TextFlaw { None, NotUtf8, Control };

// The first flaw met from the left decides: bad bytes before a control give NotUtf8. Empty text
// has no flaw.
TextFlaw textFlaw(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        std::size_t length = utf8Sequence(text, at, codePoint);
        if (length == 0) return TextFlaw::NotUtf8;
        if (isControl(codePoint)) return TextFlaw::Control;
        at += length;
    }
    return TextFlaw::None;
}

// A name as a message quotes it: visible, and cut when very long.
std::string quoted(std::string_view name) {
    // Names up to 60 bytes show whole; a longer one is cut at byte 60, moved back over
    // continuation bytes so no character is split: if byte 58 starts a three-byte character, bytes
    // 59 and 60 are skipped and 58 bytes show.
    constexpr std::size_t shown = 60;
    if (name.size() <= shown) return "\"" + visibleText(name) + "\"";
    std::size_t cut = shown;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + visibleText(name.substr(0, cut)) + "...\"";
}

ShareProblem problem(ShareFault fault, std::string message) { return {fault, std::move(message)}; }

// Every Corrupted message shares this frame; `detail` is a fragment with no capital or full stop.
ShareProblem damaged(const std::string& detail) {
    return problem(ShareFault::Corrupted, "The link is damaged: " + detail +
                                              ". Some of its characters were changed on the way; ask for it again.");
}

// ---- the rules of what a link carries ------------------------------------------

std::optional<ShareProblem> nameProblem(std::string_view name) {
    // The order of these checks decides the fault reported: a name with a slash is a path even if
    // it is also too long or not UTF-8.
    if (name.empty()) return problem(ShareFault::BadName, "A file has an empty name.");
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
        return problem(ShareFault::PathInName, quoted(name) +
                                                   " is a path, not a file name: the files of a link all go "
                                                   "into one folder, and nowhere else.");
    }
    // These hold no slash yet name a folder, not a file.
    if (name == "." || name == "..") {
        return problem(ShareFault::BadName, quoted(name) + " is not a file name: it names a folder.");
    }
    // The limit is in bytes, not characters.
    if (name.size() > shareFormat::maxNameBytes) {
        return problem(ShareFault::BadName, quoted(name) + " is too long for a file name: " +
                                                std::to_string(name.size()) + " bytes, where folders hold " +
                                                std::to_string(shareFormat::maxNameBytes) + " at most.");
    }
    switch (textFlaw(name)) {
    case TextFlaw::NotUtf8:
        return problem(ShareFault::BadName, quoted(name) + " is not a name a folder can hold: it is not UTF-8 text.");
    case TextFlaw::Control:
        return problem(ShareFault::BadName,
                       quoted(name) + " is not a name a folder can hold: it holds a control character.");
    case TextFlaw::None: break;
    }
    return std::nullopt;
}

std::optional<ShareProblem> titleProblem(std::string_view title) {
    // An empty title passes; only length and text are checked, the length first.
    if (title.size() > shareFormat::maxTitleBytes) {
        return problem(ShareFault::BadTitle, "The title is " + std::to_string(title.size()) + " bytes long: at most " +
                                                 std::to_string(shareFormat::maxTitleBytes) + " go in a link.");
    }
    switch (textFlaw(title)) {
    case TextFlaw::NotUtf8: return problem(ShareFault::BadTitle, "The title is not UTF-8 text.");
    case TextFlaw::Control:
        return problem(ShareFault::BadTitle, "The title is not one line of text: it holds a control character.");
    case TextFlaw::None: break;
    }
    return std::nullopt;
}

// ---- little-endian lengths -------------------------------------------------------

void putLength(std::string& out, std::size_t value) {
    // Four bytes, least significant first, and only the low 32 bits: 300 becomes 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A length then the bytes, with no end mark, so a text may hold any byte, zero included.
void putText(std::string& out, std::string_view text) {
    putLength(out, text.size());
    out.append(text);
}

// Reads a container from its front; `at` is the next unread byte. Once shortOfBytes is set it
// stays set, and later reads return 0 or empty text without moving `at`, so a caller may read a
// whole record and test the flag once.
struct ContainerReader {
    std::string_view bytes;
    std::size_t at = 0;
    bool shortOfBytes = false;

    std::uint32_t length() {
        // `at` never passes the end, so the subtraction cannot wrap.
        if (bytes.size() - at < 4) { shortOfBytes = true; return 0; }
        std::uint32_t value = 0;
        // From the last byte down: 2C 01 00 00 reads as 300.
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        at += 4;
        return value;
    }
    std::string text() {
        std::uint32_t size = length();
        // Testing the flag first keeps a failed length from being used as a size.
        if (shortOfBytes || bytes.size() - at < size) { shortOfBytes = true; return {}; }
        std::string value(bytes.substr(at, size));
        at += size;
        return value;
    }
};

// The digits at `at` as a number, or nothing when there are none or too many.
std::optional<std::size_t> number(std::string_view text, std::size_t& at) {
    // At most nine digits are read, so the value stays below 10^9; leading zeros pass ("007" is
    // 7). "12/" gives 12 with `at` on the slash.
    std::size_t start = at;
    std::size_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 9) {
        value = value * 10 + static_cast<std::size_t>(text[at] - '0');
        ++at;
    }
    // No digits at all, or a tenth digit still waiting, gives nothing; `at` has moved by then, but
    // callers stop on failure.
    if (at == start || (at < text.size() && text[at] >= '0' && text[at] <= '9')) return std::nullopt;
    return value;
}

// Each character's index is its six-bit value; base64urlValue is the inverse.
constexpr std::string_view base64urlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Any other character gives -1, '=' padding and the '+' and '/' of plain base64 included.
int base64urlValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// What payloadOfLink trims from the ends of a pasted link.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Well-formed non-control sequences are copied as they are; the bytes of a control character
// become \xHH each, and so does a malformed byte, one at a time, decoding starting again at the
// next byte. "a", tab, "b" becomes a\x09b; C2 85 (a C1 control) becomes \xC2\x85.
std::string visibleText(std::string_view bytes) {
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        std::size_t length = utf8Sequence(bytes, at, codePoint);
        if (length > 0 && !isControl(codePoint)) {
            out.append(bytes.substr(at, length));
            at += length;
            continue;
        }
        std::size_t escaped = length > 0 ? length : 1;
        for (std::size_t i = 0; i < escaped; ++i) {
            unsigned char byte = static_cast<unsigned char>(bytes[at + i]);
            out += "\\x";
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0xF];
        }
        at += escaped;
    }
    return out;
}

// Returns only the first problem, in this order: title, file count, each file's name and then its
// repeat, then lines. Names repeat only when their bytes are equal, so names differing in case are
// two names. The set holds views into contents.files, which stay valid while the call runs.
std::optional<ShareProblem> checkContents(const ShareContents& contents) {
    if (auto found = titleProblem(contents.title)) return found;
    if (contents.files.size() > shareFormat::maxFiles) {
        return problem(ShareFault::TooManyFiles, "There are " + std::to_string(contents.files.size()) +
                                                     " files: a link holds at most " +
                                                     std::to_string(shareFormat::maxFiles) + ".");
    }
    std::unordered_set<std::string_view> names;
    for (const SharedFile& file : contents.files) {
        if (auto found = nameProblem(file.name)) return found;
        if (!names.insert(file.name).second) {
            return problem(ShareFault::SameNameTwice,
                           "Two files are named " + quoted(file.name) + ": the files of a link go into one folder.");
        }
    }
    for (std::size_t i = 0; i < contents.lines.size(); ++i) {
        // Lines are checked only for CR and LF; an empty line passes.
        if (contents.lines[i].find_first_of("\r\n") != std::string::npos) {
            return problem(ShareFault::BadLine, "Console line " + std::to_string(i + 1) +
                                                    " holds a line end (CR or LF): each line of a link is one line.");
        }
    }
    return std::nullopt;
}

// The layout unpackContents reads: title, file count, each file's name and bytes, line count,
// lines. Title "T", no files and the line "ok" make 5 + 4 + 4 + 6 = 19 bytes.
std::string packContents(const ShareContents& contents) {
    std::string out;
    putText(out, contents.title);
    putLength(out, contents.files.size());
    for (const SharedFile& file : contents.files) {
        putText(out, file.name);
        putText(out, file.bytes);
    }
    putLength(out, contents.lines.size());
    for (const std::string& line : contents.lines) putText(out, line);
    return out;
}

// The uncompressed size, held to the same limit unpackContents applies, so a container packed here
// is not refused on opening for its size.
std::optional<ShareProblem> checkPackedSize(std::size_t packedBytes) {
    if (packedBytes <= shareFormat::maxUnpacked) return std::nullopt;
    return problem(ShareFault::TooLarge, "The files and lines come to " + std::to_string(packedBytes) +
                                             " bytes: a link holds at most " +
                                             std::to_string(shareFormat::maxUnpacked) + ".");
}

// A base with a '#' is refused because makeLink adds its own and payloadOfLink splits at the first
// one; bytes up to 0x20 cover the blank and the C0 controls. Bytes above 0x7F pass.
std::optional<std::string> baseProblem(std::string_view base) {
    if (base.find('#') != std::string_view::npos) {
        return "the address '" + visibleText(base) + "' has a '#' part already";
    }
    for (char c : base) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            return "the address '" + visibleText(base) + "' holds a blank or a control character";
        }
    }
    return std::nullopt;
}

// The data is encoded first, so a link too long is refused before any of it is built. The declared
// length is the count of data characters: 10 compressed bytes make 12 + 2 = 14 characters and "14"
// is written. payloadOfLink compares it to the data it finds to tell a cut link from a changed
// one.
MadeLink makeLink(std::string_view base, std::string_view compressed) {
    MadeLink made;
    std::string data = base64urlEncode(compressed);
    if (data.size() > shareFormat::maxData) {
        made.refusal = problem(ShareFault::TooLarge, "The link would have " + std::to_string(data.size()) +
                                                         " characters of data: a link has at most " +
                                                         std::to_string(shareFormat::maxData) +
                                                         ". Leave out some files.");
        return made;
    }
    // Only the capacity depends on this guess; the appends below grow the string as needed.
    made.link.reserve(base.size() + data.size() + 24);
    made.link.append(base);
    made.link += '#';
    made.link.append(shareFormat::prefix);
    made.link += std::to_string(shareFormat::version) + "/" + std::to_string(data.size()) + "/";
    made.link += data;
    // Counts the whole link, base address included.
    made.pastComfortable = made.link.size() > shareFormat::comfortableLink;
    return made;
}

std::string comfortableWarning(std::size_t linkLength) {
    return "The link is " + std::to_string(linkLength) +
           " characters long: mail and chat carry links well up to about 8 KB (" +
           std::to_string(shareFormat::comfortableLink) + " characters) and may cut a longer one.";
}

// Blanks at the ends are dropped, and the fragment is what follows the first '#', or the whole
// text when there is none, so a bare fragment opens too.
LinkPayload payloadOfLink(std::string_view link) {
    LinkPayload payload;
    while (!link.empty() && isBlank(link.front())) link.remove_prefix(1);
    while (!link.empty() && isBlank(link.back())) link.remove_suffix(1);
    std::size_t hash = link.find('#');
    std::string_view fragment = hash == std::string_view::npos ? link : link.substr(hash + 1);
    if (fragment.substr(0, shareFormat::prefix.size()) != shareFormat::prefix) {
        payload.problem = problem(ShareFault::NotALink,
                                  "This is not a share link of the TORIX-5 simulator: it has no \"#share/\" part.");
        return payload;
    }
    const ShareProblem cutBeforeData =
        problem(ShareFault::Truncated, "The link is cut short: it ends before its data. Mail and chat may cut long "
                                       "links: ask for it again, perhaps in a file.");
    std::size_t at = shareFormat::prefix.size();
    // A link that ends right after the prefix, the version or a slash is cut short, not damaged.
    if (at == fragment.size()) { payload.problem = cutBeforeData; return payload; }
    std::size_t versionStart = at;
    std::optional<std::size_t> version = number(fragment, at);
    if (!version) {
        payload.problem = damaged("its format number is no number");
        return payload;
    }
    if (*version == 0) { payload.problem = damaged("its format number is 0, which no link has"); return payload; }
    // Any other version is refused before the rest is read, so a link from another format is named
    // as such whatever layout follows. The message quotes the digits as written.
    if (*version != shareFormat::version) {
        payload.problem = problem(
            ShareFault::UnknownVersion,
            "The link is in share format " + std::string(fragment.substr(versionStart, at - versionStart)) +
                ", which this simulator does not read (it reads format " + std::to_string(shareFormat::version) +
                "): a newer version of the simulator made it.");
        return payload;
    }
    if (at == fragment.size()) { payload.problem = cutBeforeData; return payload; }
    // Digits followed by anything but a slash, as in "1x/", are damage.
    if (fragment[at] != '/') { payload.problem = damaged("its format number is no number"); return payload; }
    ++at;
    if (at == fragment.size()) { payload.problem = cutBeforeData; return payload; }
    std::optional<std::size_t> declared = number(fragment, at);
    if (!declared) { payload.problem = damaged("its length is no number"); return payload; }
    if (at == fragment.size()) { payload.problem = cutBeforeData; return payload; }
    if (fragment[at] != '/') { payload.problem = damaged("its length is no number"); return payload; }
    ++at;
    // Refused on the declared length alone, before the data is looked at.
    if (*declared > shareFormat::maxData) {
        payload.problem = problem(ShareFault::TooLarge, "The link is too large: it has " + std::to_string(*declared) +
                                                            " characters of data, and a link has at most " +
                                                            std::to_string(shareFormat::maxData) + ".");
        return payload;
    }
    std::string_view data = fragment.substr(at);
    // Each character is checked before the lengths are compared, so a changed character is
    // reported with its position from 1, even in a link that is also short.
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (base64urlValue(data[i]) < 0) {
            payload.problem = damaged("character " + std::to_string(i + 1) + " of its data, '" +
                                      visibleText(data.substr(i, 1)) + "', is no character of a link");
            return payload;
        }
    }
    // 9 characters where 14 were declared is a cut link; more than declared is damage.
    if (data.size() < *declared) {
        payload.problem = problem(ShareFault::Truncated,
                                  "The link is cut short: it has " + std::to_string(data.size()) + " of its " +
                                      std::to_string(*declared) +
                                      " characters of data. Mail and chat may cut long links: ask for it again, "
                                      "perhaps in a file.");
        return payload;
    }
    if (data.size() > *declared) {
        payload.problem = damaged("it has " + std::to_string(data.size()) + " characters of data where " +
                                  std::to_string(*declared) + " were made");
        return payload;
    }
    // Decoding can still fail for a length of the form 4n + 1 or for bits left over that are not
    // 0.
    std::optional<std::string> decoded = base64urlDecode(data);
    if (!decoded) { payload.problem = damaged("its data does not decode"); return payload; }
    payload.compressed = std::move(*decoded);
    return payload;
}

// For the caller's inflate: data that does not inflate.
ShareProblem damagedData() { return damaged("its data does not unpack"); }

// For the caller's inflate: output past maxUnpacked.
ShareProblem unpacksTooLarge() {
    return problem(ShareFault::TooLarge, "The link is too large: it unpacks to more than " +
                                             std::to_string(shareFormat::maxUnpacked) +
                                             " bytes, the most a link may hold.");
}

// The size is checked before any reading. On every later failure `opened` is reset, so a problem
// never comes with partly read contents.
OpenedContents unpackContents(std::string_view container) {
    OpenedContents opened;
    if (container.size() > shareFormat::maxUnpacked) { opened.problem = unpacksTooLarge(); return opened; }
    ContainerReader reader{container};
    ShareContents& contents = opened.contents;
    contents.title = reader.text();
    std::uint32_t fileCount = reader.length();
    // The count is refused before any file is read; a count read short is 0 and is caught by the
    // flag below.
    if (!reader.shortOfBytes && fileCount > shareFormat::maxFiles) {
        opened.problem = problem(ShareFault::TooManyFiles, "The link holds " + std::to_string(fileCount) +
                                                               " files: a link holds at most " +
                                                               std::to_string(shareFormat::maxFiles) + ".");
        return opened;
    }
    // Stops at the first short read; a file read partly is pushed but dropped with the rest at the
    // reset below.
    for (std::uint32_t i = 0; i < fileCount && !reader.shortOfBytes; ++i) {
        SharedFile file;
        file.name = reader.text();
        file.bytes = reader.text();
        contents.files.push_back(std::move(file));
    }
    std::uint32_t lineCount = reader.shortOfBytes ? 0 : reader.length();
    // Each line takes at least its four bytes of length: a count past what
    // is left is damage, found before anything is reserved for it.
    if (!reader.shortOfBytes && lineCount > (container.size() - reader.at) / 4) reader.shortOfBytes = true;
    // The bound above keeps a damaged count from pushing more lines than the bytes left could
    // hold.
    for (std::uint32_t i = 0; i < lineCount && !reader.shortOfBytes; ++i) contents.lines.push_back(reader.text());
    if (reader.shortOfBytes) {
        opened = {};
        opened.problem = damaged("its contents end too early");
        return opened;
    }
    // Bytes after the last line are damage, not ignored.
    if (reader.at != container.size()) {
        opened = {};
        opened.problem = damaged("bytes follow its contents");
        return opened;
    }
    // Opened contents keep the rules made ones keep, so a crafted container cannot bring a path, a
    // repeated name or a line end.
    if (auto found = checkContents(contents)) {
        opened = {};
        opened.problem = std::move(found);
    }
    return opened;
}

// Each three bytes make four characters, high bits first; one byte left makes two and two bytes
// three, with no '=' padding. The reservation is the exact length: 4 bytes need (16 + 2) / 3 = 6
// characters. 00 00 00 gives "AAAA".
std::string base64urlEncode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t at = 0;
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    for (; at + 3 <= bytes.size(); at += 3) {
        std::uint32_t group = (byte(at) << 16) | (byte(at + 1) << 8) | byte(at + 2);
        for (int shift = 18; shift >= 0; shift -= 6) out += base64urlAlphabet[(group >> shift) & 0x3F];
    }
    std::size_t left = bytes.size() - at;
    if (left == 1) {
        // The byte's 8 bits fill two characters, the last 4 bits of the second left 0; two bytes
        // fill three, the last 2 bits left 0. The decoder refuses these bits when not 0.
        std::uint32_t group = byte(at) << 16;
        out += base64urlAlphabet[(group >> 18) & 0x3F];
        out += base64urlAlphabet[(group >> 12) & 0x3F];
    } else if (left == 2) {
        std::uint32_t group = (byte(at) << 16) | (byte(at + 1) << 8);
        out += base64urlAlphabet[(group >> 18) & 0x3F];
        out += base64urlAlphabet[(group >> 12) & 0x3F];
        out += base64urlAlphabet[(group >> 6) & 0x3F];
    }
    return out;
}

std::optional<std::string> base64urlDecode(std::string_view text) {
    // One character holds only six bits, too few for a byte, so no length of the form 4n + 1 is
    // ever made by the encoder.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int bitCount = 0;
    // Each character adds six bits; each time eight or more are waiting, the top eight go out as a
    // byte and fewer than eight stay. "AB": 12 bits, a byte 00 goes out, 4 bits with the value 1
    // stay, and the check below refuses them; "AA" decodes to one byte 00.
    for (char c : text) {
        int value = base64urlValue(c);
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    // The bits left over pad the last character: an encoder leaves them 0.
    if ((bits & ((1u << bitCount) - 1)) != 0) return std::nullopt;
    return out;
}
