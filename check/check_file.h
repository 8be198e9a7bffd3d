// Check files (NAME.check): what a check loads and sets, how it runs the
// machine and what it expects afterwards. docs/checks.md describes the
// format for its writers; this is its reader. A file is read whole into
// plain records first, so that a file with a mistake anywhere is refused
// before any check runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A register, bus, flag or the FLAG group, as the console names them.
struct ItemName {
    enum Kind : uint8_t { Register, Flag, Flags } kind;
    int index;   // into registerTable (Register) or flagTable (Flag)
};

// An expected value: hexadecimal digits, some of which may be "?" (any
// digit); `mask` has four 1 bits under every digit that counts.
struct ValuePattern {
    uint64_t value;
    uint64_t mask;
};

struct ItemSetting {
    ItemName item;
    uint64_t value;   // the FLAG group: ZER in bit 5 down to T in bit 0
};

struct ItemExpectation {
    ItemName item;
    ValuePattern pattern;   // the FLAG group: one bit per flag, as in ItemSetting
};

enum class EndKind : uint8_t { Halt, OverflowLamp, Error, StepLimit, BreakPoint };

enum class StatementKind : uint8_t {
    Load,            // file
    Cards,           // file, or text
    Set,             // settings
    StoreWords,      // memory, address, words
    BreakPoint,      // address
    Budget,          // number
    Run,             // address or continueRun, limit
    ExpectItems,     // expectedItems
    ExpectWords,     // memory, address (to lastAddress), patterns
    ExpectPrinter,   // file, or text
    ExpectEnd,       // end, number
    ExpectSteps,     // number, atMost
};

enum class Memory : uint8_t { MM, CM };

// One line of a check file that does something. Only the fields its kind
// names (above) are used.
struct Statement {
    StatementKind kind;
    int line;
    std::string file;   // as written (a leading "@" names a file beside the check file)
    bool inlineText = false;
    std::string text;
    std::vector<ItemSetting> settings;
    std::vector<ItemExpectation> expectedItems;
    Memory memory = Memory::MM;
    unsigned address = 0;
    unsigned lastAddress = 0;             // ExpectWords: the end of the range
    std::vector<uint64_t> words;          // StoreWords
    std::vector<ValuePattern> patterns;   // ExpectWords: one per address, or one for a whole range
    bool continueRun = false;             // Run: "cnt", CMAR stays
    bool noLimit = true;                  // Run
    int limit = 0;                        // Run: 0-32767
    EndKind end = EndKind::Halt;
    uint64_t number = 0;                  // Budget, ExpectEnd (error number, break address), ExpectSteps
    bool atMost = false;                  // ExpectSteps: "<=" rather than "="
};

struct Check {
    std::string name;
    int line;
    int points = 1;
    std::vector<Statement> statements;
};

struct CheckFile {
    std::string path;                // as given on the command line
    std::vector<Statement> setup;    // the lines before the first check: done before each check
    std::vector<Check> checks;
};

// Reads a check file's text; `path` names it in messages. False, with
// messages "path:line: problem" in `errors`, when the file cannot be used.
bool parseCheckFile(std::string_view text, const std::string& path, CheckFile& file, std::vector<std::string>& errors);

// The text of an inline string, as a check file writes it: in double quotes,
// with \n, \r, \t, \\, \" and \xHH for other bytes.
std::string quotedText(std::string_view bytes);

// The name of an item, as the console writes it ("R0", "ZER", "FLAG").
std::string itemNameText(const ItemName& item);
// The number of hexadecimal digits a check writes for an item's value (FSR:
// the one digit the console shows; FLAG: its six 0/1 digits).
int itemDigits(const ItemName& item, bool expected);
