/*
 * Reads the text of a check file into CheckFile records. parseCheckFile cuts the text into lines
 * and hands each line, with its number, to a Reader. readLine splits the line into tokens with
 * splitLine and passes it to one read method chosen by its lower-cased first word. Each read
 * method builds a Statement and gives it to add, which enforces the order rules and files it under
 * the setup or under the latest check. Per-check flags are reset at every "check" line, and
 * reading goes on after an error so that every bad line is reported as "path:line: problem".
 */
#include "check/check_file.h"

#include <cstdio>
#include <set>

#include "console/register_table.h"

namespace {

constexpr unsigned memoryTop = 0x3FF;       // CM and MM: addresses 0-3FF
constexpr int largestLimit = 0x7FFF;        // the largest step limit R takes
// The largest budget or step count a check may write, 10^12; it has thirteen digits, which is
// exactly readDecimal's length cap.
constexpr uint64_t largestNumber = 1000000000000ull;

// Changes ASCII letters only; every other byte is copied unchanged.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return lower;
}

std::string upperCaseText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return upper;
}

// Gives -1 for any byte that is not a hexadecimal digit, and callers test for that to refuse a
// word.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One word of a line: a name, a number, "=", "<=", or a quoted string.
struct Token {
    // For a quoted token, the bytes after escapes are decoded, without the quotes.
    std::string text;
    // Tells a quoted "=" or an empty "" apart from the bare tokens, so they are never taken as
    // syntax.
    bool quoted = false;
};

// Reads one line's tokens. A "#" that begins a word (at the start of the line
// or after a blank) starts a comment; inside a word, as in "R=#1", it is part
// of it. False, with `problem` set, for a string that is not closed or a bad
// escape.
bool splitLine(std::string_view line, std::vector<Token>& tokens, std::string& problem) {
    // Appends to `tokens` without clearing it; readLine clears it first. Blanks and tabs only
    // separate tokens and never become part of one.
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
            // A '#' after a blank or at the start ends the line, so the rest of the line is a
            // comment.
            break;
        } else if (c == '=') {
            // '=' is always a token of its own, even inside a word, so "R0=0005" becomes the three
            // tokens R0, = and 0005.
            tokens.push_back({"=", false});
            ++i;
        } else if (c == '<' && i + 1 < line.size() && line[i + 1] == '=') {
            // "<=" is likewise a token of its own. A lone '<' stays part of the word around it.
            tokens.push_back({"<=", false});
            i += 2;
        } else if (c == '"') {
            // A string runs to the next unescaped '"' and may hold blanks, '#' and '='. It is
            // stored decoded, so "a\tb" gives three bytes.
            Token token{"", true};
            ++i;
            // Each pass reads one byte or one escape; a closing quote leaves the loop, and the end
            // of the line before it fails.
            for (;;) {
                if (i >= line.size()) {
                    problem = "the string is not closed (a \" is missing)";
                    return false;
                }
                char d = line[i++];
                if (d == '"') break;
                if (d != '\\') {
                    token.text.push_back(d);
                    continue;
                }
                // A backslash as the last byte of the line also counts as an unclosed string.
                if (i >= line.size()) {
                    problem = "the string is not closed (a \" is missing)";
                    return false;
                }
                const char e = line[i++];
                switch (e) {
                    case 'n': token.text.push_back('\n'); break;
                    case 'r': token.text.push_back('\r'); break;
                    case 't': token.text.push_back('\t'); break;
                    case '\\': token.text.push_back('\\'); break;
                    case '"': token.text.push_back('"'); break;
                    case 'x': {
                        // Both digits are checked against the line's length, so "\x4" at the end
                        // of the line fails rather than reading past it.
                        const int high = i < line.size() ? hexValue(line[i]) : -1;
                        const int low = i + 1 < line.size() ? hexValue(line[i + 1]) : -1;
                        if (high < 0 || low < 0) {
                            problem = "\\x takes two hexadecimal digits";
                            return false;
                        }
                        // "\x4A" gives 4*16+10 = 74. The index moves past the two digits only
                        // after both are checked.
                        token.text.push_back(char(high * 16 + low));
                        i += 2;
                        break;
                    }
                    default:
                        problem = std::string("unknown escape \\") + e + " (use \\n \\r \\t \\\\ \\\" or \\xHH)";
                        return false;
                }
            }
            tokens.push_back(token);
        } else {
            // A bare word runs until a blank, '=', '"' or "<=". A '#' inside it, as in "R=#1", is
            // kept.
            Token token;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '=' &&
                   line[i] != '"' && !(line[i] == '<' && i + 1 < line.size() && line[i + 1] == '=')) {
                token.text.push_back(line[i++]);
            }
            tokens.push_back(token);
        }
    }
    return true;
}

// A hexadecimal number of at most `digits` digits (either case); false for
// anything else.
bool readHex(std::string_view text, int digits, uint64_t& value) {
    // The length is checked first, so "00000" is refused for four digits even though its value is
    // 0.
    if (text.empty() || text.size() > size_t(digits)) return false;
    value = 0;
    for (char c : text) {
        const int d = hexValue(c);
        if (d < 0) return false;
        value = value * 16 + unsigned(d);
    }
    return true;
}

// A decimal number 0 to `largest`.
bool readDecimal(std::string_view text, uint64_t largest, uint64_t& value) {
    // The 13-digit cap keeps the value below 10^13, far under the uint64_t limit, so no digit loop
    // can overflow. A leading-zero run longer than 13 digits is refused even when its value is
    // small.
    if (text.empty() || text.size() > 13) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + unsigned(c - '0');
    }
    return value <= largest;
}

// A value with "?" for any digit, or "*" for any value; right-aligned on
// `digits` digits, the missing leading digits being 0.
bool readPattern(std::string_view text, int digits, ValuePattern& pattern) {
    // "*" leaves value and mask 0, so it matches any value.
    pattern = ValuePattern{0, 0};
    if (text == "*") return true;
    if (text.empty() || text.size() > size_t(digits)) return false;
    // The guard at 16 digits avoids a 64-bit shift, which C++ leaves undefined. With 4 digits the
    // mask is 0xFFFF; with 10 it has 40 one bits.
    const uint64_t allDigits = digits >= 16 ? ~uint64_t(0) : (uint64_t(1) << (4 * digits)) - 1;
    uint64_t value = 0;
    uint64_t anyDigits = 0;
    for (char c : text) {
        value <<= 4;
        anyDigits <<= 4;
        // '?' adds 0 to the value and marks its four bits in anyDigits, which are then cleared
        // from the mask.
        if (c == '?') {
            anyDigits |= 0xF;
            continue;
        }
        const int d = hexValue(c);
        if (d < 0) return false;
        value |= unsigned(d);
    }
    pattern.value = value;
    // For "1?3" on 4 digits the value is 0x103, anyDigits is 0x0F0 and the mask is 0xFF0F. The
    // missing leading digit stays in the mask, so it must be 0.
    pattern.mask = allDigits & ~anyDigits;
    return true;
}

// The FLAG group's six digits 0 or 1 (and "?" in an expectation), ZER first.
bool readFlagDigits(std::string_view text, bool allowAny, ValuePattern& pattern) {
    // Exactly six characters are needed, with no short form. The first character ends up in bit 5.
    if (text.size() != size_t(flagCount)) return false;
    pattern = ValuePattern{0, 0};
    for (char c : text) {
        pattern.value <<= 1;
        pattern.mask <<= 1;
        // '?' shifts in a 0 bit for both value and mask; "10?001" gives value 100001 and mask
        // 110111. Without allowAny, '?' fails the 0/1 test below.
        if (c == '?' && allowAny) continue;
        if (c != '0' && c != '1') return false;
        pattern.value |= unsigned(c - '0');
        pattern.mask |= 1;
    }
    return true;
}

// Names match in any case. Flag names are tried before register names.
bool findItem(std::string_view name, ItemName& item) {
    const std::string upper = upperCaseText(name);
    for (int i = 0; i < flagCount; ++i) {
        if (flagTable[i].name == upper) {
            item = ItemName{ItemName::Flag, i};
            return true;
        }
    }
    for (int i = 0; i < registerCount; ++i) {
        if (registerTable[i].name != upper) continue;
        // A register-table entry whose form is Flags becomes the FLAG group, so it is read as six
        // 0/1 digits rather than as hex.
        item = ItemName{registerTable[i].form == RegisterForm::Flags ? ItemName::Flags : ItemName::Register, i};
        return true;
    }
    return false;
}

// All register names, then all flag names, separated by blanks, for listing in the messages about
// unknown names.
std::string knownItems() {
    std::string names;
    for (const RegisterEntry& e : registerTable) names += std::string(names.empty() ? "" : " ") + std::string(e.name);
    for (const FlagEntry& f : flagTable) names += " " + std::string(f.name);
    return names;
}

// Reads the lines of a file one statement at a time.
class Reader {
public:
    // Holds references to the path, the file and the error list, so it must not outlive them. It
    // fills `file` in place as lines arrive.
    Reader(const std::string& path, CheckFile& file, std::vector<std::string>& errors)
        : path_(path), file_(file), errors_(errors) {}

    void readLine(int number, std::string_view line);
    void finish();

private:
    void endCheck();
    // Messages carry lineNumber_, which readLine sets before each statement is read.
    void fail(const std::string& problem) { errors_.push_back(path_ + ":" + std::to_string(lineNumber_) + ": " + problem); }
    bool inCheck() const { return !file_.checks.empty(); }
    // Before the first "check" line, statements go into the setup; after it, they go into the
    // check most recently begun.
    std::vector<Statement>& statements() { return inCheck() ? file_.checks.back().statements : file_.setup; }
    Statement statement(StatementKind kind) const {
        Statement s;
        s.kind = kind;
        s.line = lineNumber_;
        return s;
    }
    void add(Statement s);

    void readCheck(std::string_view line);
    void readPoints();
    void readFileOrText(StatementKind kind, const char* word, size_t first);
    void readSet();
    void readStoreWords(Memory memory);
    void readBreak();
    void readBudget();
    void readRun();
    void readExpect();
    void readExpectEnd();
    void readExpectSteps();
    void readExpectWords(Memory memory);
    void readExpectItems();
    bool readAddress(std::string_view text, Memory memory, unsigned& address);

    const std::string& path_;
    CheckFile& file_;
    std::vector<std::string>& errors_;
    int lineNumber_ = 0;
    std::vector<Token> tokens_;
    // Every check name seen so far, used to refuse a second check with the same name.
    std::set<std::string> names_;
    // Of the check being read.
    bool pointsGiven_ = false;
    // These three are reset by readCheck. ran_ and expects_ decide what add and endCheck accept.
    bool ran_ = false;
    bool expects_ = false;
};

void Reader::add(Statement s) {
    // This depends on the order of StatementKind: every kind from ExpectItems to ExpectSteps
    // counts as an expectation.
    const bool expectation = s.kind >= StatementKind::ExpectItems;
    // Only Run and the expectations need a check; setup may hold loads, cards, sets, stores, break
    // points and budgets.
    if (!inCheck() && (expectation || s.kind == StatementKind::Run)) {
        fail("runs and expectations belong to a check: begin one with \"check NAME\"");
        return;
    }
    if (s.kind == StatementKind::Run) ran_ = true;
    if (expectation) expects_ = true;
    // End, steps and printer expectations describe a run that has already happened. Item and word
    // expectations may come before any run.
    if ((s.kind == StatementKind::ExpectEnd || s.kind == StatementKind::ExpectSteps ||
         s.kind == StatementKind::ExpectPrinter) &&
        !ran_) {
        fail("this expects something of a run, but the check has not run the machine yet");
        return;
    }
    // In the setup, before any check, ran_ is false, so cards are always accepted there.
    if (s.kind == StatementKind::Cards && ran_) {
        fail("the cards must be given before the check's first run");
        return;
    }
    statements().push_back(std::move(s));
}

void Reader::readLine(int number, std::string_view line) {
    lineNumber_ = number;
    // Drops a '\r' left by CRLF line ends, so such files read the same as LF files.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    tokens_.clear();
    std::string problem;
    if (!splitLine(line, tokens_, problem)) {
        fail(problem);
        return;
    }
    // Blank lines and lines holding only a comment add nothing.
    if (tokens_.empty()) return;
    // A quoted first token is refused, even when its text spells a statement word.
    if (tokens_[0].quoted) {
        fail("a line begins with a word such as check, load, set, run or expect");
        return;
    }
    // Statement words are matched in any case: "CHECK" and "check" are the same.
    const std::string word = lowerCase(tokens_[0].text);
    if (word == "check") {
        readCheck(line);
    } else if (word == "points") {
        readPoints();
    } else if (word == "load") {
        readFileOrText(StatementKind::Load, "load", 1);
    } else if (word == "cards") {
        readFileOrText(StatementKind::Cards, "cards", 1);
    } else if (word == "set") {
        readSet();
    } else if (word == "mm") {
        readStoreWords(Memory::MM);
    } else if (word == "cm") {
        readStoreWords(Memory::CM);
    } else if (word == "break") {
        readBreak();
    } else if (word == "budget") {
        readBudget();
    } else if (word == "run") {
        readRun();
    } else if (word == "expect") {
        readExpect();
    } else {
        fail("unknown statement \"" + tokens_[0].text +
             "\" (check, points, load, cards, set, mm, cm, break, budget, run, expect)");
    }
}

// A check that expects nothing cannot fail: it is refused.
void Reader::endCheck() {
    if (inCheck() && !expects_) {
        // Points the message at the check's own line, not the current one, then restores
        // lineNumber_ for whatever is read next.
        const int line = lineNumber_;
        lineNumber_ = file_.checks.back().line;
        fail("the check \"" + file_.checks.back().name + "\" expects nothing");
        lineNumber_ = line;
    }
}

void Reader::finish() {
    endCheck();
    // endCheck ends the last check, which no later "check" line will close.
    if (file_.checks.empty()) {
        lineNumber_ = 1;
        fail("the file holds no check (begin one with \"check NAME\")");
    }
}

void Reader::readCheck(std::string_view line) {
    // Closes the previous check before this one replaces it as the current check.
    endCheck();
    // The name is the rest of the line as written, without a comment.
    const size_t at = line.find_first_not_of(" \t") + 5;
    // `at` is just past the five letters of "check", the first word of the line. The name is taken
    // from the raw line, so blanks, '=' and quotes inside it survive.
    std::string_view rest = line.substr(at);
    // '#' begins a comment only at the start of a word, as in splitLine. So "check add = 3 # sum"
    // gives the name "add = 3".
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '#' && (i == 0 || rest[i - 1] == ' ' || rest[i - 1] == '\t')) {
            rest = rest.substr(0, i);
            break;
        }
    }
    const size_t first = rest.find_first_not_of(" \t");
    const size_t last = rest.find_last_not_of(" \t");
    std::string name = first == std::string_view::npos ? "" : std::string(rest.substr(first, last - first + 1));
    // The check is added even with an empty or repeated name, so its later lines still belong to
    // it and are checked, while the file is still refused.
    Check check;
    check.line = lineNumber_;
    check.name = name;
    file_.checks.push_back(check);
    pointsGiven_ = false;
    ran_ = false;
    expects_ = false;
    if (name.empty()) {
        fail("a check needs a name: check NAME");
    } else if (!names_.insert(name).second) {
        fail("a second check named \"" + name + "\"");
    }
}

void Reader::readPoints() {
    uint64_t points = 0;
    if (!inCheck()) {
        fail("points belong to a check");
    } else if (tokens_.size() != 2 || !readDecimal(tokens_[1].text, 1000000, points)) {
        fail("points takes one number, 0 to 1000000: points N");
    } else if (pointsGiven_) {
        fail("the check's points are given twice");
    } else {
        // The value was read with a 1000000 cap, so it fits an int. Without a points line, the
        // Check default is kept.
        file_.checks.back().points = int(points);
        pointsGiven_ = true;
    }
}

void Reader::readFileOrText(StatementKind kind, const char* word, size_t first) {
    // `first` is the index of the first token after the keyword: 1 for load and cards, 2 for
    // "expect printer". Only load refuses inline text.
    const bool textAllowed = kind != StatementKind::Load;
    Statement s = statement(kind);
    // "file NAME" is accepted only as exactly two remaining tokens, with "file" unquoted in any
    // case.
    if (tokens_.size() == first + 2 && !tokens_[first].quoted && lowerCase(tokens_[first].text) == "file") {
        ++first;   // "cards file NAME", "expect printer file NAME"
    } else if (textAllowed && tokens_.size() == first + 1 && tokens_[first].quoted) {
        // A lone quoted token is inline text; an empty "" is accepted here as empty text.
        s.inlineText = true;
        s.text = tokens_[first].text;
        add(std::move(s));
        return;
    }
    // A quoted name may hold blanks, but it may not be empty, and a bare "=" is not a name.
    if (tokens_.size() != first + 1 || (tokens_[first].quoted && tokens_[first].text.empty()) ||
        (!tokens_[first].quoted && tokens_[first].text == "=")) {
        fail(std::string(word) + (textAllowed ? " takes a file name or a \"text\"" : " takes one file name"));
        return;
    }
    s.file = tokens_[first].text;
    // A name starting with '@' is kept as written; only a bare "@" is refused here.
    if (s.file == "@") {
        fail("\"@\" alone names no file: @NAME is the file NAME beside the check file");
        return;
    }
    add(std::move(s));
}

void Reader::readSet() {
    Statement s = statement(StatementKind::Set);
    // Reads NAME = VALUE triples from token 1. Since '=' is its own token, "set R0=5 ZER=1" gives
    // six tokens after "set".
    for (size_t i = 1; i < tokens_.size();) {
        // Fewer than three tokens left means an unfinished pair. Any bad pair drops the whole
        // statement, with no partial settings.
        if (i + 2 >= tokens_.size()) {
            fail("set takes NAME=VALUE pairs, such as set R0=0005 ZER=1");
            return;
        }
        const Token& name = tokens_[i];
        const Token& equals = tokens_[i + 1];
        const Token& value = tokens_[i + 2];
        i += 3;
        ItemName item;
        // Quoted parts are refused, so "=" typed in quotes cannot stand as the separator.
        if (equals.text != "=" || equals.quoted || name.quoted || value.quoted) {
            fail("set takes NAME=VALUE pairs, such as set R0=0005 ZER=1");
            return;
        }
        if (!findItem(name.text, item)) {
            fail("no register, bus or flag is named \"" + name.text + "\" (" + knownItems() + ")");
            return;
        }
        ItemSetting setting{item, 0};
        // '?' is not allowed in a setting, so readFlagDigits gets allowAny false.
        if (item.kind == ItemName::Flags) {
            ValuePattern digits;
            if (!readFlagDigits(value.text, false, digits)) {
                fail("FLAG takes six digits 0 or 1, ZER NEG CRY OVR CZ T in this order");
                return;
            }
            setting.value = digits.value;
        } else if (item.kind == ItemName::Flag) {
            if (value.text != "0" && value.text != "1") {
                fail(std::string(flagTable[item.index].name) + " takes 0 or 1");
                return;
            }
            // The value is "0" or "1" here, so the byte minus '0' gives 0 or 1.
            setting.value = unsigned(value.text[0] - '0');
        } else {
            const RegisterEntry& e = registerTable[item.index];
            // With expected false, the full number of digits is used, including all of FSR's.
            const int digits = itemDigits(item, false);
            if (!readHex(value.text, digits, setting.value)) {
                fail(std::string(e.name) + " takes a hexadecimal value of at most " + std::to_string(digits) +
                     " digits, not \"" + value.text + "\"");
                return;
            }
            // The C command refuses addresses outside the memories.
            if ((e.form == RegisterForm::CMAddress || e.form == RegisterForm::MMAddress) && setting.value > memoryTop) {
                fail(std::string(e.name) + " takes an address 0-3FF, as the C command does");
                return;
            }
        }
        s.settings.push_back(setting);
    }
    // A bare "set" with no pairs is refused.
    if (s.settings.empty()) {
        fail("set takes NAME=VALUE pairs, such as set R0=0005 ZER=1");
        return;
    }
    add(std::move(s));
}

bool Reader::readAddress(std::string_view text, Memory memory, unsigned& address) {
    uint64_t value = 0;
    // A CM address takes at most 3 digits and an MM address at most 4, but both stop at 3FF. So
    // "0100" is a valid MM address but not a valid CM one.
    const int digits = memory == Memory::CM ? 3 : 4;
    if (!readHex(text, digits, value) || value > memoryTop) {
        fail(std::string(memory == Memory::CM ? "a CM" : "an MM") + " address is 0-3FF, not \"" + std::string(text) +
             "\"");
        return false;
    }
    address = unsigned(value);
    return true;
}

void Reader::readStoreWords(Memory memory) {
    const char* name = memory == Memory::CM ? "cm" : "mm";
    Statement s = statement(StatementKind::StoreWords);
    s.memory = memory;
    // An address and at least one word are needed, so words.size()-1 below never underflows.
    if (tokens_.size() < 3) {
        fail(std::string(name) + " takes an address and the words from there: " + name + " ADDR WORD...");
        return;
    }
    if (!readAddress(tokens_[1].text, memory, s.address)) return;
    // CM words have up to 10 hex digits (40 bits), MM words up to 4.
    const int digits = memory == Memory::CM ? 10 : 4;
    for (size_t i = 2; i < tokens_.size(); ++i) {
        uint64_t word = 0;
        if (tokens_[i].quoted || !readHex(tokens_[i].text, digits, word)) {
            fail("a" + std::string(memory == Memory::CM ? " CM word has at most 10" : "n MM word has at most 4") +
                 " hexadecimal digits, not \"" + tokens_[i].text + "\"");
            return;
        }
        s.words.push_back(word);
    }
    // The words fill consecutive addresses. At 3FE, three words would end at 400, so they are
    // refused.
    if (s.address + s.words.size() - 1 > memoryTop) {
        fail("the words run past address 3FF");
        return;
    }
    add(std::move(s));
}

void Reader::readBreak() {
    Statement s = statement(StatementKind::BreakPoint);
    uint64_t address = 0;
    // The address takes one to three hex digits, with no separate 3FF test.
    if (tokens_.size() != 2 || !readHex(tokens_[1].text, 3, address)) {
        fail("break takes a CM address of at most three hexadecimal digits: break ADDR");
        return;
    }
    s.address = unsigned(address);
    add(std::move(s));
}

void Reader::readBudget() {
    Statement s = statement(StatementKind::Budget);
    // budget 0 is refused; the largest budget is 10^12.
    if (tokens_.size() != 2 || !readDecimal(tokens_[1].text, largestNumber, s.number) || s.number == 0) {
        fail("budget takes a number of steps, 1 or more: budget N");
        return;
    }
    add(std::move(s));
}

void Reader::readRun() {
    Statement s = statement(StatementKind::Run);
    // Accepted forms are run, run ADDR, run cnt, and any of these followed by "limit N". With
    // neither an address nor cnt, the record keeps address 0 and continueRun false.
    size_t i = 1;
    // A second token other than "limit" must be "cnt" or a CM start address.
    if (i < tokens_.size() && lowerCase(tokens_[i].text) != "limit") {
        if (lowerCase(tokens_[i].text) == "cnt") {
            s.continueRun = true;
        } else if (!readAddress(tokens_[i].text, Memory::CM, s.address)) {
            return;
        }
        ++i;
    }
    // Whatever is left must be exactly "limit N", with N from 0 to 32767; any extra token fails.
    if (i < tokens_.size()) {
        uint64_t limit = 0;
        if (lowerCase(tokens_[i].text) != "limit" || i + 2 != tokens_.size() ||
            !readDecimal(tokens_[i + 1].text, largestLimit, limit)) {
            fail("run takes a start address or cnt, then optionally limit N (0-32767): run 000 limit 5000");
            return;
        }
        // noLimit stays true unless a limit is written.
        s.noLimit = false;
        s.limit = int(limit);
    }
    add(std::move(s));
}

void Reader::readExpect() {
    if (tokens_.size() < 2) {
        fail("expect what? (NAME=VALUE, mm, cm, printer, end or steps)");
        return;
    }
    // The second word is matched in any case. Anything other than the five words is taken as the
    // first NAME of NAME=VALUE pairs.
    const std::string what = lowerCase(tokens_[1].text);
    if (tokens_[1].quoted) {
        fail("expect what? (NAME=VALUE, mm, cm, printer, end or steps)");
    } else if (what == "end") {
        readExpectEnd();
    } else if (what == "steps") {
        readExpectSteps();
    } else if (what == "printer") {
        readFileOrText(StatementKind::ExpectPrinter, "expect printer", 2);
    } else if (what == "mm") {
        readExpectWords(Memory::MM);
    } else if (what == "cm") {
        readExpectWords(Memory::CM);
    } else {
        readExpectItems();
    }
}

void Reader::readExpectEnd() {
    Statement s = statement(StatementKind::ExpectEnd);
    const std::string kind = tokens_.size() > 2 ? lowerCase(tokens_[2].text) : "";
    const char* usage = "expect end takes halt, ov, limit, error N or break ADDR";
    // halt, ov and limit take no argument; error and break take exactly one.
    if (tokens_.size() == 3 && (kind == "halt" || kind == "ov" || kind == "limit")) {
        s.end = kind == "halt" ? EndKind::Halt : kind == "ov" ? EndKind::OverflowLamp : EndKind::StepLimit;
    } else if (tokens_.size() == 4 && kind == "error") {
        s.end = EndKind::Error;
        // The error number is stored in `number` and must be 1 to 17; 0 is refused.
        if (!readDecimal(tokens_[3].text, 17, s.number) || s.number == 0) {
            fail("the console's errors are numbered 1 to 17");
            return;
        }
    } else if (tokens_.size() == 4 && kind == "break") {
        s.end = EndKind::BreakPoint;
        // The break address also goes in `number`, as one to three hex digits.
        if (!readHex(tokens_[3].text, 3, s.number)) {
            fail("expect end break takes a CM address of at most three hexadecimal digits");
            return;
        }
    } else {
        fail(usage);
        return;
    }
    add(std::move(s));
}

void Reader::readExpectSteps() {
    Statement s = statement(StatementKind::ExpectSteps);
    // The relation token must be "<=" or "=", each of which splitLine makes a token of its own. N
    // may be 0 up to 10^12.
    if (tokens_.size() != 4 || (tokens_[2].text != "<=" && tokens_[2].text != "=") ||
        !readDecimal(tokens_[3].text, largestNumber, s.number)) {
        fail("expect steps takes <= N or = N");
        return;
    }
    // "=" asks for an exact step count, and "<=" for a ceiling.
    s.atMost = tokens_[2].text == "<=";
    add(std::move(s));
}

void Reader::readExpectWords(Memory memory) {
    Statement s = statement(StatementKind::ExpectWords);
    s.memory = memory;
    const char* name = memory == Memory::CM ? "cm" : "mm";
    // The "=" must be token 3 and at least one word must follow: for example "expect mm 010 =
    // 1234".
    if (tokens_.size() < 5 || tokens_[3].text != "=") {
        fail(std::string("expect ") + name + " takes ADDR = WORD... or FIRST-LAST = WORD");
        return;
    }
    const std::string& where = tokens_[2].text;
    // A '-' stays inside a token, so "010-01F" is one token. Without a dash, substr(0, npos) gives
    // the whole token.
    const size_t dash = where.find('-');
    const bool range = dash != std::string::npos;
    if (!readAddress(where.substr(0, dash), memory, s.address)) return;
    s.lastAddress = s.address;
    // A range's end must be an address of the same memory and not below its start.
    if (range && !readAddress(where.substr(dash + 1), memory, s.lastAddress)) return;
    if (s.lastAddress < s.address) {
        fail("the range ends below its start");
        return;
    }
    const int digits = memory == Memory::CM ? 10 : 4;
    for (size_t i = 4; i < tokens_.size(); ++i) {
        ValuePattern pattern;
        if (tokens_[i].quoted || !readPattern(tokens_[i].text, digits, pattern)) {
            fail("a" + std::string(memory == Memory::CM ? " CM word has at most 10" : "n MM word has at most 4") +
                 " hexadecimal digits (? for any digit, * for any word), not \"" + tokens_[i].text + "\"");
            return;
        }
        s.patterns.push_back(pattern);
    }
    // A range takes exactly one pattern, which every address in it must match.
    if (range && s.patterns.size() != 1) {
        fail("a range takes one word, which every address of it must hold");
        return;
    }
    if (!range) {
        // A list covers consecutive addresses: "expect mm 3FE = 1 2 3" would end at 400 and is
        // refused.
        s.lastAddress = s.address + unsigned(s.patterns.size()) - 1;
        if (s.lastAddress > memoryTop) {
            fail("the words run past address 3FF");
            return;
        }
    }
    add(std::move(s));
}

void Reader::readExpectItems() {
    Statement s = statement(StatementKind::ExpectItems);
    const char* usage = "expect takes NAME=VALUE pairs (expect R0=0005 ZER=1), or mm, cm, printer, end or steps";
    // Like readSet, but values may be patterns. A trailing lone name, or a missing or quoted "=",
    // fails the whole line.
    for (size_t i = 1; i < tokens_.size(); i += 3) {
        if (i + 2 >= tokens_.size() || tokens_[i + 1].text != "=" || tokens_[i].quoted || tokens_[i + 2].quoted) {
            fail(usage);
            return;
        }
        ItemName item;
        const std::string& name = tokens_[i].text;
        const std::string& value = tokens_[i + 2].text;
        if (!findItem(name, item)) {
            fail("no register, bus or flag is named \"" + name + "\" (" + knownItems() + ")");
            return;
        }
        ItemExpectation expectation{item, {}};
        if (item.kind == ItemName::Flags) {
            if (!readFlagDigits(value, true, expectation.pattern)) {
                fail("FLAG takes six digits 0, 1 or ?, ZER NEG CRY OVR CZ T in this order");
                return;
            }
        } else if (item.kind == ItemName::Flag) {
            if (value != "0" && value != "1") {
                fail(std::string(flagTable[item.index].name) + " is 0 or 1");
                return;
            }
            // A single flag takes no '?'; its mask of 1 makes its one bit count.
            expectation.pattern = ValuePattern{uint64_t(value[0] - '0'), 1};
        } else {
            const RegisterEntry& e = registerTable[item.index];
            // With expected true, FSR gets one digit, so "FSR=3" compares only FSR's last digit.
            const int digits = itemDigits(item, true);
            if (!readPattern(value, digits, expectation.pattern)) {
                if (e.form == RegisterForm::Status) {
                    fail("the console shows one digit of FSR, its last: expect FSR=D with one hexadecimal digit");
                } else {
                    fail(std::string(e.name) + " has " + std::to_string(digits) +
                         " hexadecimal digits (? for any digit), not \"" + value + "\"");
                }
                return;
            }
        }
        s.expectedItems.push_back(expectation);
    }
    add(std::move(s));
}

}  // namespace

bool parseCheckFile(std::string_view text, const std::string& path, CheckFile& file, std::vector<std::string>& errors) {
    // Clears `file` first, so nothing from an earlier read remains.
    file = CheckFile{};
    file.path = path;
    // The caller's earlier messages are kept. Success means this read added none.
    const size_t errorsBefore = errors.size();
    std::vector<std::string> found;
    Reader reader(path, file, found);
    int number = 0;
    size_t start = 0;
    // Lines are numbered from 1. A final '\n' adds no empty last line, and a '\r' before each '\n'
    // is removed in readLine.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        reader.readLine(++number, text.substr(start, end - start));
        start = end + 1;
    }
    reader.finish();
    // Messages are gathered in `found` and appended after finish, so the file's messages stay
    // together, in line order, with finish's last.
    errors.insert(errors.end(), found.begin(), found.end());
    return errors.size() == errorsBefore;
}

// Writes strings in the form splitLine reads, so reading the result back gives the same bytes.
std::string quotedText(std::string_view bytes) {
    std::string text = "\"";
    for (char c : bytes) {
        switch (c) {
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            case '\t': text += "\\t"; break;
            case '\\': text += "\\\\"; break;
            case '"': text += "\\\""; break;
            default:
                // Control bytes and bytes from 0x7F up are written as uppercase \xHH, so byte 7
                // becomes "\x07".
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(static_cast<unsigned char>(c)));
                    text += escape;
                } else {
                    text.push_back(c);
                }
        }
    }
    return text + "\"";
}

std::string itemNameText(const ItemName& item) {
    if (item.kind == ItemName::Flag) return std::string(flagTable[item.index].name);
    // The FLAG group is a register-table entry, so both Register and Flags names come from
    // registerTable.
    return std::string(registerTable[item.index].name);
}

int itemDigits(const ItemName& item, bool expected) {
    if (item.kind == ItemName::Flag) return 1;
    if (item.kind == ItemName::Flags) return flagCount;
    const RegisterEntry& e = registerTable[item.index];
    // For FSR, an expectation has one digit while a setting has the table's full count.
    if (e.form == RegisterForm::Status && expected) return 1;
    return e.digits;
}
