// Console line input and output. Every byte the program shows and every line
// the operator types passes through here, so a whole session can run against
// real standard input/output or, in tests, against strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

constexpr char carriageReturn = '\r';   // the answer character of an empty line
constexpr size_t noBound = SIZE_MAX;    // readText bound meaning "the whole line"

// ---- output -------------------------------------------------------------
// Output is collected in one buffer and written out when it fills, on
// consoleFlush, and before every read.
struct ConsoleBuffer {
    char* pos;
    char* end;
};
extern ConsoleBuffer consoleOut;

// Called (when set) before any text is written through consoleWrite and
// friends; a run uses it to put its pending progress text out first.
extern void (*consoleBeforeOutput)();

void consoleWriteSlow(const char* text, size_t size);

inline void consoleWrite(std::string_view text) {
    if (consoleBeforeOutput == nullptr && size_t(consoleOut.end - consoleOut.pos) >= text.size()) {
        std::memcpy(consoleOut.pos, text.data(), text.size());
        consoleOut.pos += text.size();
    } else {
        consoleWriteSlow(text.data(), text.size());
    }
}
inline void consolePut(char c) { consoleWrite(std::string_view(&c, 1)); }
inline void consoleEndLine() { consolePut('\n'); }
void consoleFlush();
// For a long stream of output: the buffer is written out while the program
// goes on (on standard output; in place for a string), and consoleOut moves
// to a second buffer. Any later flush or read waits for that write first.
void consoleFlushBehind();

// Room for at least `size` bytes at consoleOut.pos (flushing if needed);
// for writers that format straight into the buffer.
void consoleReserve(size_t size);

// ---- input --------------------------------------------------------------
// Called (when set) each time the console is about to wait for a line, after
// the output so far has been flushed: the moment the machine stands still
// and a picture of it can be taken. Never called while the machine runs.
extern void (*consoleBeforeRead)();

// Reads one line without its line end (LF; one CR before it is dropped).
// Returns false, with an empty line, when the input is exhausted.
bool consoleReadLine(std::string& line);
bool consoleInputExhausted();

// First character of the next line, or CR for an empty line or at the end of input.
void readAnswer(char& answer);
// Reads an answer character, upper-cases it and writes it back to the console
// (an empty answer writes the CR byte), as the menu-like dialogs echo their choice.
char readEchoedAnswer();
// The next line cut to `bound` characters; empty at the end of input.
std::string readText(size_t bound);
// "(Y/N):" until a line begins with Y or N (any case); no at the end of input.
bool confirmYesNo();

// ---- file names -----------------------------------------------------------
// A file name the operator typed: its first 14 characters.
std::string cutFileName(const std::string& text);
// Writes the prompt and reads the answer line; false (name untouched) for an
// empty line or at the end of input, otherwise the cut name.
bool askFileName(const char* prompt, std::string& name);
// Opens the named file (fopen mode); nullptr when it cannot be opened or the
// name holds a NUL byte, which no file name can hold.
FILE* openNamedFile(const std::string& name, const char* mode);

char upperCase(char c);   // a-z to A-Z, everything else unchanged

// Decimal integers: blanks (space, tab) and empty lines are skipped, the token
// ends at the first blank or the line end, the rest of the line is dropped.
enum class DecimalStatus { Number, NotNumber, EndOfInput };
DecimalStatus readDecimalToken(std::string& token);
// Value of a token that read as Number, modulo 10000 hex as a signed 16-bit number.
int16_t decimalModulo16(const std::string& token);
// 0 or 1 when the token's exact value is 0 or 1; -1 for any other value.
int decimalFlagValue(const std::string& token);

// ---- binding --------------------------------------------------------------
// Where the lines come from and the output goes. Whatever the binding, lines
// not given as a string are read from the host (console/host.h).
// Standard output (and the host's input).
void consoleAttachStdio();
// In-process session: input from `input`, output appended to *output; with
// `terminal`, the output counts as a terminal's (a coalesced step counter).
void consoleAttachStrings(std::string_view input, std::string* output, bool terminal = false);
// Output written by a function of the host (the web page's terminal), input
// from the host; `terminal` tells the run loops whether the output is shown
// as a terminal (a coalesced step counter) or read as a pipe.
struct ConsoleHost {
    void (*write)(const char* data, size_t size);
    bool terminal;
};
void consoleAttachHost(const ConsoleHost& host);
bool consoleOutputIsTerminal();

// ---- terminal ---------------------------------------------------------------
// Set by the terminal module (console/line_editor) when standard input and
// output are a terminal: the stdio binding then reads each line through it.
// `prompt` is the text written since the last line end, which the reader
// shows itself as the start of the line being typed. False at the end of input.
extern bool (*consoleTerminalReadLine)(std::string_view prompt, std::string& line);
// True while askFileName waits for its answer: the terminal completes file names.
extern bool consoleAsksFileName;
// Standard output is a terminal whose locale encodes characters in UTF-8.
extern bool consoleTerminalIsUtf8;
// Standard output is a terminal, as consoleAttachStdio found it; a program
// whose standard output only looks like one (the node runner's file system
// shows every descriptor as a terminal) clears it after attaching.
extern bool consoleStdoutIsTerminal;
