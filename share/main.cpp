// torix5-share: makes a share link of files and console lines for the web
// page, shows what a link holds, and unpacks a link into a new folder.
//
//   torix5-share make [--base URL] [--title TEXT] [--line TEXT]... [--lines FILE] FILE...
//   torix5-share show LINK
//   torix5-share unpack LINK FOLDER [--lines FILE]

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "share/share_format.h"
#include "share/zlib_codec.h"

namespace {

#ifndef TORIX5_VERSION
// Fallback for builds that define no version; it ends up in versionText and so in the --version
// output.
#define TORIX5_VERSION "unknown"
#endif

// Printed to standard error after every command-line mistake, and to standard output ahead of
// helpText for --help.
const char* const usageText =
    "usage: torix5-share make [--base URL] [--title TEXT] [--line TEXT]... [--lines FILE] FILE...\n"
    "       torix5-share show LINK\n"
    "       torix5-share unpack LINK FOLDER [--lines FILE]\n";

const char* const helpText =
    "\n"
    "Make a link that opens files and console lines in the TORIX-5 simulator's web\n"
    "page, in a workspace of their own; show what such a link holds; unpack it into\n"
    "a folder. Everything is in the part of the link after its '#', which the\n"
    "browser keeps to itself.\n"
    "\n"
    "make: writes the link to standard output. Each FILE goes into the link under\n"
    "its own name (without its folder).\n"
    "  --base URL     the page's address, put before the '#' (without it the link\n"
    "                 is its part from the '#' on)\n"
    "  --title TEXT   names the workspace the link opens in\n"
    "  --line TEXT    a console line to type when the link is opened (at >>, once\n"
    "                 the files are in place); may be given again\n"
    "  --lines FILE   the lines of FILE (a session file; - for standard input)\n"
    "A link past about 8 KB gets a warning (mail and chat may cut it); one past the\n"
    "hard limit is refused.\n"
    "\n"
    "show: the link's title, files with their sizes, and console lines.\n"
    "\n"
    "unpack: writes the link's files into FOLDER, which must be new or empty, and\n"
    "shows what the link holds.\n"
    "  --lines FILE   also writes the link's console lines into FILE, a new file,\n"
    "                 one a line, for the simulator's standard input\n"
    "\n"
    "LINK is the whole address, its part from the '#' on, or - to read it from\n"
    "standard input. A link that is cut short, damaged, of a newer format, too\n"
    "large, or holds a path or a name no folder can hold is refused with its\n"
    "reason, and nothing is written.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when all went well, 1 for a link or file that cannot be used,\n"
    "2 for a mistake on the command line.\n";

// The version macro is a string literal, so adjacent-literal concatenation builds the whole text
// at compile time.
const char* const versionText = "torix5-share (TORIX-5 simulator) " TORIX5_VERSION "\n";

int usageError(const std::string& problem) {
    // Every command-line mistake ends here with status 2, distinct from the 1 of failure, as
    // helpText promises.
    std::cerr << "torix5-share: " << problem << "\n" << usageText;
    return 2;
}

// A link or file that cannot be used: the reason, then what was left undone.
int failure(const std::string& message, const char* outcome) {
    std::cerr << "torix5-share: " << message << "\n";
    // show passes an empty outcome because it never writes anything, so no second line is printed
    // for it.
    if (*outcome != '\0') std::cerr << outcome << "\n";
    return 1;
}

// Reads the whole file, or gives false. fread reports a directory's read
// error (EISDIR), where a stream would read it as empty.
bool readWholeFile(const std::string& name, std::string& bytes) {
    // A name of - reads standard input; that stream is read to its end but is never closed here.
    std::FILE* file = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (file == nullptr) return false;
    bytes.clear();
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
    bool ok = std::ferror(file) == 0;
    if (file != stdin) std::fclose(file);
    return ok;
}

// A session file's lines, as the console reads them: each ends at LF, one CR
// before it is dropped, and bytes after the last LF are one more line.
std::vector<std::string> sessionLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // An empty text gives no lines, and a final LF adds none: a CR LF b LF gives two lines, a and
    // b, while a LF LF b gives three, the middle one empty.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // next is taken before end is replaced, so without a LF the loop ends at the text's size.
        std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Only one CR is dropped, so a line ending in two CRs keeps one.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = next;
    }
    return lines;
}

std::string readLink(const std::string& argument, bool& ok) {
    // ok is set first so a link given on the command line is returned as is with ok true; only -
    // can fail.
    ok = true;
    if (argument != "-") return argument;
    std::string text;
    ok = readWholeFile("-", text);
    return text;
}

// What a link holds, as show and unpack print it.
void describe(const ShareContents& contents) {
    // No title line is printed when the link carries no title.
    if (!contents.title.empty()) std::cout << "Title: " << contents.title << "\n";
    std::size_t count = contents.files.size();
    if (count == 0) {
        std::cout << "No files.\n";
    } else {
        std::cout << count << (count == 1 ? " file:\n" : " files:\n");
        for (const SharedFile& file : contents.files) {
            std::string size = std::to_string(file.bytes.size());
            // Sizes are right-aligned in eight columns: 123 gets five spaces, while a size of
            // eight or more digits gets none and pushes the name right.
            std::cout << std::string(size.size() < 8 ? 8 - size.size() : 0, ' ') << size << " bytes  " << file.name
                      << "\n";
        }
    }
    count = contents.lines.size();
    if (count == 0) {
        std::cout << "No lines to type.\n";
    } else {
        std::cout << count << (count == 1 ? " line" : " lines") << " to type at >>:\n";
        for (const std::string& line : contents.lines) std::cout << "  " << visibleText(line) << "\n";
    }
}

// Opens a link into its contents, or prints why it cannot be and gives false.
bool openLink(const std::string& link, ShareContents& contents, const char* outcome) {
    // Three stages, each of which can refuse: the payload is cut from the link, inflated with a
    // cap of shareFormat::maxUnpacked bytes, then unpacked into title, files and lines; each
    // refusal prints its message and the outcome.
    LinkPayload payload = payloadOfLink(link);
    if (payload.problem) { failure(payload.problem->message, outcome); return false; }
    std::string container;
    switch (inflateBytes(payload.compressed, shareFormat::maxUnpacked, container)) {
    case InflateOutcome::Damaged: failure(damagedData().message, outcome); return false;
    case InflateOutcome::TooLarge: failure(unpacksTooLarge().message, outcome); return false;
    case InflateOutcome::Whole: break;
    }
    OpenedContents opened = unpackContents(container);
    if (opened.problem) { failure(opened.problem->message, outcome); return false; }
    // contents is changed only on success, so a caller never sees a half-opened link.
    contents = std::move(opened.contents);
    return true;
}

int make(const std::vector<std::string>& arguments) {
    std::string base;
    ShareContents contents;
    std::vector<std::string> files;
    bool haveBase = false;
    bool haveTitle = false;
    // All options are parsed before any FILE is read, so a usage error is reported before the file
    // system is touched, except for --lines, which reads its file at once.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the option's value by advancing i, so a value beginning with - (a title or a line)
        // is never parsed as an option.
        auto value = [&](std::string& into) {
            if (i + 1 >= arguments.size()) return false;
            into = arguments[++i];
            return true;
        };
        if (argument == "--base") {
            if (haveBase) return usageError("only one --base may be given");
            if (!value(base)) return usageError("--base needs an address");
            // The address is checked as soon as it is given, before anything is read.
            if (auto problem = baseProblem(base)) return usageError(*problem);
            haveBase = true;
        } else if (argument == "--title") {
            if (haveTitle) return usageError("only one --title may be given");
            if (!value(contents.title)) return usageError("--title needs a text");
            haveTitle = true;
        } else if (argument == "--line") {
            std::string line;
            if (!value(line)) return usageError("--line needs a text");
            contents.lines.push_back(line);
        } else if (argument == "--lines") {
            std::string name;
            if (!value(name)) return usageError("--lines needs a file name");
            std::string text;
            if (!readWholeFile(name, text)) {
                return failure(name + ": cannot read the file", "No link was made.");
            }
            // Lines from --line and --lines are appended in command-line order, so the two can be
            // interleaved.
            for (std::string& line : sessionLines(text)) contents.lines.push_back(std::move(line));
        } else if (argument.front() == '-' || argument.empty()) {
            return usageError(argument.size() > 1 ? "unknown option '" + argument + "'"
                                                  : "'" + argument + "' is no file name");
        } else {
            files.push_back(argument);
        }
    }
    // A title alone is not enough; at least one file or one line must be shared.
    if (files.empty() && contents.lines.empty()) return usageError("no files or lines to share");
    for (const std::string& path : files) {
        SharedFile file;
        if (!readWholeFile(path, file.bytes)) return failure(path + ": cannot read the file", "No link was made.");
        // Only the last path component goes into the link: dir/a.txt is shared as a.txt.
        file.name = std::filesystem::path(path).filename().string();
        contents.files.push_back(std::move(file));
    }
    // Checks come in order of cost: the contents themselves, the packed size before compressing,
    // then makeLink's limit on the finished link; any refusal leaves standard output empty.
    if (auto problem = checkContents(contents)) return failure(problem->message, "No link was made.");
    std::string container = packContents(contents);
    if (auto problem = checkPackedSize(container.size())) return failure(problem->message, "No link was made.");
    MadeLink made = makeLink(base, deflateBytes(container));
    if (made.refusal) return failure(made.refusal->message, "No link was made.");
    // The warning goes to standard error so that standard output carries only the link.
    if (made.pastComfortable) std::cerr << "torix5-share: " << comfortableWarning(made.link.size()) << "\n";
    std::cout << made.link << "\n";
    std::cout.flush();
    // Flushing first lets a write failure, such as a closed pipe, show as exit status 1.
    return std::cout ? 0 : 1;
}

int show(const std::vector<std::string>& arguments) {
    // show takes exactly one link; - reads it from standard input.
    if (arguments.size() != 1) return usageError(arguments.empty() ? "no link given" : "show takes one link");
    bool ok = true;
    std::string link = readLink(arguments[0], ok);
    if (!ok) return failure("cannot read standard input", "");
    ShareContents contents;
    if (!openLink(link, contents, "")) return 1;
    describe(contents);
    std::cout.flush();
    return std::cout ? 0 : 1;
}

// The files unpack has written, taken back when a later one fails.
struct Written {
    // folder is -1 until the target folder is opened, and names lists only files written in full,
    // so takeBack removes nothing it did not make.
    int folder = -1;
    std::string folderPath;
    bool madeFolder = false;
    std::vector<std::string> names;
    std::string linesPath;

    // Undoes in reverse of creation: the files inside the folder, the lines file, then the folder
    // itself, which is removed only if unpack created it, and which rmdir removes only once it is
    // empty.
    void takeBack() {
        for (const std::string& name : names) unlinkat(folder, name.c_str(), 0);
        if (!linesPath.empty()) ::unlink(linesPath.c_str());
        if (folder >= 0) close(folder);
        folder = -1;
        if (madeFolder) ::rmdir(folderPath.c_str());
    }
};

// Writes all of `bytes` into a new file: never over one that exists, and
// never through a symbolic link.
bool writeNewFile(int folder, const std::string& name, const std::string& bytes) {
    // O_EXCL makes the open fail if anything exists under the name, and O_NOFOLLOW refuses a
    // symbolic link as the last component; mode 0644 is further reduced by the umask.
    int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried; a result of 0 is treated as failure so the loop cannot
        // spin.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) { close(fd); return false; }
        done += static_cast<std::size_t>(count);
    }
    // A failing close counts, since the system may report a deferred write error only there.
    return close(fd) == 0;
}

int unpack(const std::vector<std::string>& arguments) {
    std::vector<std::string> positional;
    std::string linesPath;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--lines") {
            if (!linesPath.empty()) return usageError("only one --lines may be given");
            // An empty name after --lines is refused, because an empty linesPath is what marks
            // that no --lines was given.
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) return usageError("--lines needs a file name");
            linesPath = arguments[++i];
        } else if (arguments[i].size() > 1 && arguments[i].front() == '-') {
            return usageError("unknown option '" + arguments[i] + "'");
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 2) {
        return usageError(positional.empty() ? "no link given" : positional.size() == 1 ? "no folder given"
                                                                                        : "unpack takes a link and a folder");
    }
    const char* nothing = "Nothing was written.";
    bool ok = true;
    std::string link = readLink(positional[0], ok);
    if (!ok) return failure("cannot read standard input", nothing);
    const std::string& folderPath = positional[1];

    ShareContents contents;
    // The link is opened and checked before anything on disk is touched, so a bad link writes
    // nothing.
    if (!openLink(link, contents, nothing)) return 1;

    struct stat status{};
    // lstat counts a dangling symbolic link as existing; this check comes before the folder is
    // made, so nothing has to be taken back.
    if (!linesPath.empty() && lstat(linesPath.c_str(), &status) == 0) {
        return failure(linesPath + ": the file exists already; it is not overwritten", nothing);
    }
    Written written;
    written.folderPath = folderPath;
    std::error_code error;
    // symlink_status treats a symbolic link at folderPath as present; is_directory then follows
    // it, so a link to an empty folder is accepted.
    if (std::filesystem::exists(std::filesystem::symlink_status(folderPath, error))) {
        if (!std::filesystem::is_directory(folderPath, error)) {
            return failure(folderPath + ": is not a folder", nothing);
        }
        // An error while listing the folder is treated like a folder that is not empty.
        if (!std::filesystem::is_empty(folderPath, error) || error) {
            return failure(folderPath + ": the folder is not empty; a link unpacks into a new or empty folder only",
                           nothing);
        }
    } else {
        // create_directories may make missing parents as well; takeBack then removes only
        // folderPath itself, not those parents.
        if (!std::filesystem::create_directories(folderPath, error) || error) {
            return failure(folderPath + ": cannot make the folder", nothing);
        }
        written.madeFolder = true;
    }
    // Files are created relative to this descriptor, so they land in the folder that was checked
    // even if the path is later changed.
    written.folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (written.folder < 0) {
        written.takeBack();
        return failure(folderPath + ": cannot open the folder", nothing);
    }
    for (const SharedFile& file : contents.files) {
        if (!writeNewFile(written.folder, file.name, file.bytes)) {
            // errno is saved before takeBack, whose unlink and close calls may overwrite it.
            std::string reason = std::strerror(errno);
            written.takeBack();
            return failure(folderPath + "/" + file.name + ": cannot write the file (" + reason + ")", nothing);
        }
        written.names.push_back(file.name);
    }
    if (!linesPath.empty()) {
        std::string text;
        // Each line gets its own LF, the last one too, so sessionLines reads the same lines back.
        for (const std::string& line : contents.lines) text += line + "\n";
        // The lines file is relative to the current directory, not to FOLDER.
        if (!writeNewFile(AT_FDCWD, linesPath, text)) {
            std::string reason = std::strerror(errno);
            written.takeBack();
            return failure(linesPath + ": cannot write the file (" + reason + ")", nothing);
        }
        written.linesPath = linesPath;
    }
    // On success the folder descriptor is closed and takeBack is not called, so everything written
    // stays.
    close(written.folder);
    describe(contents);
    std::cout.flush();
    return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return usageError("no command given");
    // Asked for first or right after the command (elsewhere the words may be
    // a line or a title of the link).
    for (std::size_t i = 0; i < arguments.size() && i < 2; ++i) {
        // With make --line --help, --help is the third word and stays the line's text; with make
        // --help, the help is shown.
        if (arguments[i] == "-h" || arguments[i] == "--help") {
            std::cout << usageText << helpText;
            return 0;
        }
        if (arguments[i] == "--version") {
            std::cout << versionText;
            return 0;
        }
    }
    // The command word is removed so each subcommand sees only its own arguments.
    std::string command = arguments.front();
    arguments.erase(arguments.begin());
    if (command == "make") return make(arguments);
    if (command == "show") return show(arguments);
    if (command == "unpack") return unpack(arguments);
    return usageError("unknown command '" + command + "'");
}
