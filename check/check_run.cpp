/*
 * Runs one check against the global simulated machine. runCheck resets the registers, CM and MM,
 * deletes the device files, then walks the file's set-up statements followed by the check's own,
 * handing each to a CheckRun method. Set-up statements change the machine directly and type the
 * matching console keystrokes into the replay session. Runs go through runQuietly, and
 * expectations compare registers, memory, the printer file and the last run's ending, recording
 * each mismatch as a failure. Failed expectations queue D listings that typeDumps types before the
 * next run or at the end. A failure that sets stopped ends the statement loop.
 */
#include "check/check_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "asm/assembler.h"
#include "console/errors.h"
#include "console/hex.h"
#include "console/initialize.h"
#include "console/register_table.h"
#include "debug/break_points.h"
#include "debug/quiet_run.h"
#include "debug/run.h"
#include "machine/machine_state.h"

namespace {

// Last address of memory: storeWords types an extra "." only when its words end before this
// address.
constexpr unsigned memoryTop = 0x3FF;
constexpr const char* cardFileName = "KOBU.CRD";
constexpr const char* printerFileName = "KOBU.LPT";
constexpr size_t longestConsoleName = 14;   // the L command keeps 14 characters of a file name
// Highest step limit typed into a replay's R command when a run without a limit used up the
// budget.
constexpr int largestLimit = 0x7FFF;
constexpr size_t wordsShown = 8;            // differing memory words listed one by one
constexpr size_t printerShown = 40;         // bytes of printer text shown around a difference

// An error by its number and its message, as a failure names it.
std::string errorText(int number) {
    // Leading blanks and trailing blanks or "!" are trimmed from the message, so "  X! " gives
    // "error N (X)"; an empty message leaves just "error N".
    std::string text = "error " + std::to_string(number);
    std::string_view message = errorMessage(number);
    while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
    while (!message.empty() && (message.back() == ' ' || message.back() == '!')) message.remove_suffix(1);
    if (!message.empty()) text += " (" + std::string(message) + ")";
    return text;
}

std::string hexDigits(uint64_t value, int digits) { return formatHexDigits(value, digits); }

// A pattern's digits, "?" for those that do not count.
std::string patternText(const ValuePattern& pattern, int digits) {
    // A zero mask means no digit counts, so the whole pattern is shown as one "*".
    if (pattern.mask == 0) return "*";
    std::string text = hexDigits(pattern.value, digits);
    for (int i = 0; i < digits; ++i) {
        // Digit i covers mask bits 4*(digits-1-i) and up, so digit 0 is the most significant; with
        // 3 digits and mask 0xF0F only the middle digit becomes "?".
        if (((pattern.mask >> (4 * (digits - 1 - i))) & 0xF) == 0) text[size_t(i)] = '?';
    }
    return text;
}

std::string flagPatternText(const ValuePattern& pattern) {
    std::string text;
    // Bits go from flagCount-1 down to 0, the same order flagBits builds; a bit outside the mask
    // shows "?".
    for (int i = flagCount - 1; i >= 0; --i) {
        text.push_back((pattern.mask >> i) & 1 ? char('0' + ((pattern.value >> i) & 1)) : '?');
    }
    return text;
}

// Only masked bits are compared, so a zero mask matches any value.
bool matches(const ValuePattern& pattern, uint64_t value) { return (value & pattern.mask) == (pattern.value & pattern.mask); }

// The six flags as one number, ZER in bit 5 down to T in bit 0.
uint64_t flagBits() {
    uint64_t bits = 0;
    // Each flag shifts the earlier ones up, so the first entry of flagTable ends in the highest
    // bit.
    for (const FlagEntry& f : flagTable) bits = bits << 1 | (machine.*f.place ? 1 : 0);
    return bits;
}

// The value of an item as a check compares it: FSR by the one digit the
// console shows.
uint64_t itemValue(const ItemName& item) {
    // A single flag compares as the byte stored for it.
    if (item.kind == ItemName::Flag) return machine.*flagTable[item.index].place;
    if (item.kind == ItemName::Flags) return flagBits();
    const RegisterEntry& e = registerTable[item.index];
    // Only the low four bits of FSR take part here, while viewOfMachine records the whole FSR.
    if (e.form == RegisterForm::Status) return machine.FSR & 0xF;
    return registerValue(machine, e);
}

// The counterpart of itemValue. For Flags, bit flagCount-1-i of the value goes to table entry i,
// which is the order flagBits reads them in.
void setItem(const ItemSetting& setting) {
    const ItemName& item = setting.item;
    if (item.kind == ItemName::Flag) {
        machine.*flagTable[item.index].place = uint8_t(setting.value);
        return;
    }
    if (item.kind == ItemName::Flags) {
        for (int i = 0; i < flagCount; ++i) machine.*flagTable[i].place = uint8_t((setting.value >> (flagCount - 1 - i)) & 1);
        return;
    }
    const RegisterEntry& e = registerTable[item.index];
    switch (e.form) {
        // CMAR and C have fields of their own. Every other register form is written through the
        // reference registerWord returns, cut to 16 bits.
        case RegisterForm::CMAddress: machine.CMAR = int32_t(setting.value); break;
        case RegisterForm::Byte: machine.C = uint8_t(setting.value); break;
        default: registerWord(machine, e) = uint16_t(setting.value); break;
    }
}

// A check file's name for a file: the place it leads to.
bool resolveName(const std::string& name, const CheckPlace& place, std::string& path, std::string& problem) {
    // "@NAME" with at least one character after the "@" resolves beside the check file and skips
    // the confinement test; a lone "@" is handled as an ordinary relative name.
    if (name.size() > 1 && name[0] == '@') {
        path = place.checkFolder + "/" + name.substr(1);
        return true;
    }
    // Absolute names are kept as they are; all others are joined to the folder under check.
    path = name.size() > 0 && name[0] == '/' ? name : place.folder + "/" + name;
    if (!place.confined) return true;
    // Canonical forms are compared, so symbolic links and ".." parts count by where they lead.
    const std::string real = canonicalPath(path);
    const std::string folder = canonicalPath(place.folder);
    if (real.empty()) return true;   // reading it says what is wrong
    // The prefix includes the slash, so a sibling such as "/a/src2" is refused for the folder
    // "/a/src"; the folder itself also fails this test.
    if (real.compare(0, folder.size() + 1, folder + "/") != 0) {
        problem = name + ": lies outside the folder under check";
        return false;
    }
    return true;
}

// Assemblies of the sources a process has read, by path: a source is
// assembled again only when its bytes changed.
struct AssembledSource {
    std::string bytes;
    AssemblyResult result;
};
// One cache serves every check the process runs, keyed by the path as resolved, not canonicalized.
std::map<std::string, AssembledSource> assembledSources;

const AssemblyResult& assembled(const std::string& path, const std::string& bytes, const std::string& name) {
    AssembledSource& source = assembledSources[path];
    // Reassembly happens for a new entry (its image is empty), changed bytes, or a previous result
    // with errors. A source with errors, or one that assembles to no words, is therefore assembled
    // again on every load.
    if (source.result.image.words.empty() || source.bytes != bytes || !source.result.errors.empty()) {
        source.bytes = bytes;
        source.result = assembleSource(bytes, name);
    }
    // The reference points into the map entry; a later call for the same path replaces the result
    // it refers to.
    return source.result;
}

// MM words are stored directly and cut to 16 bits; CM words go through storeCM.
void storeImage(const MemoryImage& image) {
    for (const auto& [address, word] : image.words) {
        if (image.isMM) {
            machine.MM[address] = uint16_t(word);
        } else {
            storeCM(int(address), word);
        }
    }
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The printer's bytes so far: KOBU.LPT, or nothing when no output opened it
// (a check starts without one).
std::string printerBytes() {
    std::string bytes;
    std::string problem;
    if (!machine.printerFileOpen) return bytes;
    readWholeFile(printerFileName, bytes, problem);
    return bytes;
}

// A short view of two texts around their first difference.
std::string printerDifference(const std::string& expected, const std::string& actual) {
    // at stops at the first differing byte, or at the end of the shorter text when one is a prefix
    // of the other.
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    int line = 1;
    for (size_t i = 0; i < at; ++i) line += actual[i] == '\n';
    // The view starts up to 10 bytes before the difference: at = 25 gives from = 15, showing bytes
    // 15 to 54 of each text, with "..." on each cut side.
    const size_t from = at > 10 ? at - 10 : 0;
    auto part = [&](const std::string& text) {
        // The min keeps substr valid when a text is shorter than from; the byte number reported
        // below is 1-based.
        std::string shown = quotedText(text.substr(std::min(from, text.size()), printerShown));
        if (from > 0) shown = "..." + shown;
        if (from + printerShown < text.size()) shown += "...";
        return shown;
    };
    return "printer: differs at byte " + std::to_string(at + 1) + " (line " + std::to_string(line) + ") of " +
           std::to_string(actual.size()) + ": expected " + part(expected) + " (" + std::to_string(expected.size()) +
           " bytes), got " + part(actual);
}

// How a run ended, as the console would show it: an error report first,
// then the overflow lamp, a break message, the step limit, a plain halt.
std::string endingText(const RunEnding& ending, uint64_t budget) {
    // Error bits 1 to 31 are listed lowest first, separated by commas; bit 0 is not looked at.
    if (ending.errors.numbers != 0) {
        std::string text;
        int count = 0;
        for (int n = 1; n < 32; ++n) {
            if (!(ending.errors.numbers >> n & 1)) continue;
            text += std::string(count++ > 0 ? ", " : "") + errorText(n);
        }
        return text;
    }
    // The order of the tests is the same precedence that endMatches applies.
    if (ending.overflowLamp) return "ov";
    if (ending.breakAddress >= 0) return "break " + hexDigits(unsigned(ending.breakAddress), 3);
    if (ending.limitReached) return "limit";
    if (ending.stopped) return "halt";
    // Reached only when no ending flag is set; the text then names the step budget.
    return "no end within " + std::to_string(budget) + " steps";
}

// Each expected ending holds only when every ending ranked above it is absent: "halt" fails if an
// error or a break also happened. An expected error needs only its own bit, so other errors may
// occur with it.
bool endMatches(const Statement& s, const RunEnding& ending) {
    const bool anyError = ending.errors.numbers != 0;
    switch (s.end) {
        case EndKind::Error: return (ending.errors.numbers >> s.number & 1) != 0;
        case EndKind::OverflowLamp: return !anyError && ending.overflowLamp;
        case EndKind::BreakPoint:
            return !anyError && !ending.overflowLamp && ending.breakAddress == int(s.number);
        case EndKind::StepLimit:
            return !anyError && !ending.overflowLamp && ending.breakAddress < 0 && ending.limitReached;
        case EndKind::Halt:
            return !anyError && !ending.overflowLamp && ending.breakAddress < 0 && !ending.limitReached && ending.stopped;
    }
    return false;
}

std::string expectedEndText(const Statement& s) {
    switch (s.end) {
        case EndKind::Error: return errorText(int(s.number));
        case EndKind::OverflowLamp: return "ov";
        case EndKind::BreakPoint: return "break " + hexDigits(s.number, 3);
        case EndKind::StepLimit: return "limit";
        case EndKind::Halt: return "halt";
    }
    return "";
}

// A file name the console's L command takes as it is: at most 14
// characters, none of them a blank or a path separator; unique in the replay.
std::string replayName(const std::string& wanted, std::set<std::string>& taken) {
    // Example: "src/sum+2.mm" becomes "sum_2.mm". A second "averylongname.cm" becomes
    // "averylongn2.cm", because the stem is cut to 14 minus the extension and suffix lengths.
    std::string name;
    for (char c : baseName(wanted)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        name.push_back(plain ? c : '_');
    }
    // An empty name, or one that starts with a dot, gets an "f" in front, so the stem is never
    // empty.
    if (name.empty() || name[0] == '.') name = "f" + name;
    const size_t dot = name.find_last_of('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    // The extension keeps its dot and at most three characters after it.
    if (extension.size() > 4) extension = extension.substr(0, 4);
    // The plain name is tried first, then suffixes 2, 3 and on, until taken accepts one.
    for (int n = 1;; ++n) {
        const std::string suffix = n == 1 ? "" : std::to_string(n);
        const size_t room = longestConsoleName - extension.size() - suffix.size();
        const std::string candidate = stem.substr(0, room) + suffix + extension;
        if (taken.insert(candidate).second) return candidate;
    }
}

// A 64-bit FNV-1a digest of some bytes, for views of MM and the printer.
std::string digest(const void* data, size_t size) {
    // The standard FNV-1a 64-bit offset basis and prime: each byte is XORed in and then
    // multiplied.
    uint64_t hash = 0xCBF29CE484222325ull;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hexDigits(hash, 16);
}

// Builds the entries in a fixed order, so two views compare entry by entry.
MachineView viewOfMachine(const RunEnding& ending, uint64_t budget) {
    MachineView view;
    for (const RegisterEntry& e : registerTable) {
        // The combined Flags register is skipped because each flag gets an entry of its own below.
        if (e.form == RegisterForm::Flags) continue;
        // Unlike itemValue, the whole FSR goes into the view, not only its low digit.
        const uint64_t value = e.form == RegisterForm::Status ? machine.FSR : registerValue(machine, e);
        view.emplace_back(std::string(e.name), hexDigits(value, e.digits));
    }
    for (const FlagEntry& f : flagTable) view.emplace_back(std::string(f.name), machine.*f.place ? "1" : "0");
    std::string stack;
    // Stack entries run from index 0 up to the depth, each followed by a blank.
    for (int i = 0; i < machine.cmarStackDepth; ++i) stack += hexDigits(unsigned(machine.cmarStack[i]), 3) + " ";
    view.emplace_back("stack", stack);
    view.emplace_back("MM", digest(machine.MM, sizeof machine.MM));
    const std::string printed = printerBytes();
    view.emplace_back("printer", digest(printed.data(), printed.size()));
    view.emplace_back("steps", std::to_string(ending.steps()));
    view.emplace_back("end", endingText(ending, budget));
    return view;
}

// What a check does, step by step, with the replay written as it goes.
struct CheckRun {
    // Both references are runCheck's parameters, so they outlive this object.
    const CheckPlace& place;
    const CheckOptions& options;
    CheckOutcome outcome;
    // Starts from the options and is replaced by each Budget statement, for the runs after it.
    uint64_t budget;
    bool ran = false;
    // The last run's ending. Before any run it is value-initialized, and expectEnd and expectSteps
    // compare against that.
    RunEnding ending{};
    // Names already given to replay files, so replayName never hands out one twice; cards adds
    // KOBU.CRD here.
    std::set<std::string> replayNames;
    // The D dialogs the replay types before its next run or its end: the
    // listings that show the values of the failed expectations since the
    // last run.
    bool dumpRegisters = false;
    bool dumpBuses = false;
    // One first-to-last differing address range per failed word expectation.
    std::vector<std::pair<unsigned, unsigned>> dumpMM, dumpCM;
    bool stopped = false;   // a failure that ends the check (a file, a run without end)

    CheckRun(const CheckPlace& p, const CheckOptions& o) : place(p), options(o), budget(o.budget) {}

    // Records the failure, but only the mutation mode's stopAtFirstFailure ends the check here.
    void fail(int line, std::string text) {
        outcome.passed = false;
        outcome.failures.push_back({line, std::move(text)});
        if (options.stopAtFirstFailure) stopped = true;
    }
    void failAndStop(int line, std::string text) {
        fail(line, std::move(text));
        stopped = true;
    }
    // The replay is written as the check goes, unless nobody wants it.
    void type(const std::string& line) {
        // Every token typed becomes one line of the session.
        if (options.wantReplay) outcome.replay.session += line + "\n";
    }
    // Without a replay, name is left as the caller passed it, and the typed lines are dropped
    // anyway.
    void addReplayFile(const std::string& wanted, const std::string& bytes, std::string& name) {
        if (!options.wantReplay) return;
        name = replayName(wanted, replayNames);
        outcome.replay.files.push_back({name, bytes});
    }

    // Reads a file a statement names; a failure names it as the check file does.
    bool readNamed(const Statement& s, const std::string& name, std::string& path, std::string& bytes) {
        std::string problem;
        if (!resolveName(name, place, path, problem)) {
            failAndStop(s.line, problem);
            return false;
        }
        if (!readWholeFile(path, bytes, problem)) {
            // readWholeFile starts its message with the path; it is replaced by the name as the
            // check file wrote it, e.g. "prog.mm: No such file or directory".
            if (problem.compare(0, path.size(), path) == 0) problem = name + problem.substr(path.size());
            failAndStop(s.line, problem);
            return false;
        }
        return true;
    }

    void load(const Statement& s);
    void cards(const Statement& s);
    void set(const Statement& s);
    void storeWords(const Statement& s);
    void breakPoint(const Statement& s);
    void run(const Statement& s, bool endExpected);
    void expectItems(const Statement& s);
    void expectWords(const Statement& s);
    void expectPrinter(const Statement& s);
    void expectEnd(const Statement& s);
    void expectSteps(const Statement& s);
    void typeDumps();
};

void CheckRun::load(const Statement& s) {
    std::string path, bytes;
    if (!readNamed(s, s.file, path, bytes)) return;
    // The "@" is dropped from the name used in messages, by the assembler and for the replay file.
    const std::string shown = s.file[0] == '@' ? s.file.substr(1) : s.file;
    MemoryImage image;
    std::string wanted = shown;
    if (!options.standIn.path.empty() && canonicalPath(path) == options.standIn.path) {
        image = *options.standIn.image;
        outcome.standInUsed = true;
    } else if (endsWith(s.file, ".asm")) {
        const AssemblyResult& result = assembled(path, bytes, shown);
        if (!result.errors.empty()) {
            std::string text = shown + " does not assemble: " + result.errors[0];
            // Only the first error is quoted, with a count of the rest.
            if (result.errors.size() > 1) text += " (and " + std::to_string(result.errors.size() - 1) + " more)";
            failAndStop(s.line, text);
            return;
        }
        image = result.image;
    } else {
        std::vector<std::string> problems;
        if (!readLoadFile(bytes, shown, image, problems)) {
            std::string text = "load " + shown + ": " + (problems.empty() ? "not a load file" : problems[0]);
            if (problems.size() > 1) text += " (and " + std::to_string(problems.size() - 1) + " more)";
            failAndStop(s.line, text);
            return;
        }
        // A load file goes into the replay under its own name, with the L command, the name and Y.
        storeImage(image);
        std::string name;
        addReplayFile(wanted, bytes, name);
        type("L");
        type(name);
        type("Y");
        return;
    }
    storeImage(image);
    // The console loads load files only: the replay gets the assembled image.
    const size_t dot = wanted.find_last_of('.');
    wanted = (dot == std::string::npos ? wanted : wanted.substr(0, dot)) + (image.isMM ? ".mm" : ".cm");
    std::string name;
    if (options.wantReplay) addReplayFile(wanted, formatLoadFile(image), name);
    type("L");
    type(name);
    type("Y");
}

void CheckRun::cards(const Statement& s) {
    // Inline text is used as it is; otherwise the named file is read into bytes.
    std::string bytes = s.text;
    if (!s.inlineText) {
        std::string path;
        if (!readNamed(s, s.file, path, bytes)) return;
    }
    std::string problem;
    // Written into the current directory, which receives the device files.
    FILE* file = std::fopen(cardFileName, "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        failAndStop(s.line, std::string("cannot write ") + cardFileName + ": " + std::strerror(errno));
        return;
    }
    if (options.wantReplay) {
        // Added under its fixed name rather than through replayName, and reserved so that no other
        // replay file can take it.
        outcome.replay.files.push_back({cardFileName, bytes});
        replayNames.insert(cardFileName);
    }
}

void CheckRun::set(const Statement& s) {
    // Every setting is applied before anything is typed, so the FLAG dialog types each flag's
    // final value once, in flagTable order, however many flag settings there are.
    for (const ItemSetting& setting : s.settings) setItem(setting);
    type("C");
    bool flags = false;
    for (const ItemSetting& setting : s.settings) {
        if (setting.item.kind != ItemName::Register) {
            flags = true;
            continue;
        }
        // Registers are typed in statement order, each as its name and then its value.
        type(itemNameText(setting.item));
        type(hexDigits(setting.value, itemDigits(setting.item, false)));
    }
    if (flags) {
        type("FLAG");
        for (const FlagEntry& f : flagTable) type(machine.*f.place ? "1" : "0");
    }
    type(".");
}

void CheckRun::storeWords(const Statement& s) {
    const bool cm = s.memory == Memory::CM;
    for (size_t i = 0; i < s.words.size(); ++i) {
        const unsigned address = s.address + unsigned(i);
        if (cm) {
            storeCM(int(address), s.words[i]);
        } else {
            machine.MM[address] = uint16_t(s.words[i]);
        }
    }
    type("C");
    type(cm ? "CM" : "MM");
    type(hexDigits(s.address, cm ? 3 : 4));
    for (uint64_t word : s.words) type(hexDigits(word, cm ? 10 : 4));
    // After the word at 3FF the walk ends by itself (with its address error).
    if (s.address + s.words.size() - 1 < memoryTop) type(".");
    // Closes the C dialog.
    type(".");
}

void CheckRun::breakPoint(const Statement& s) {
    // Adds the address to the global break point table; addPoint refuses when the table is full.
    const PointTable table{breakPoints, breakPointCountAt};
    if (!addPoint(table, int16_t(s.address))) {
        failAndStop(s.line, "more than ten break points (" + errorText(ErrorBreakPointOverflow) + ")");
        return;
    }
    // Turns on the break test for the runs that follow.
    breakCheckEnabled = true;
    type("B");
    type("S");
    type(hexDigits(s.address, 3));
    type(".");
    type(".");
}

void CheckRun::typeDumps() {
    // With nothing queued, no D dialog is typed.
    if (!dumpRegisters && !dumpBuses && dumpMM.empty() && dumpCM.empty()) return;
    type("D");
    if (dumpRegisters) type("R");
    if (dumpBuses) type("B");
    for (const auto& [first, last] : dumpMM) {
        type("M");
        type(hexDigits(first, 4));
        type(hexDigits(last, 4));
    }
    for (const auto& [first, last] : dumpCM) {
        type("C");
        type(hexDigits(first, 3));
        type(hexDigits(last, 3));
    }
    type(".");
    // Cleared so that each listing is typed once, before the run after it.
    dumpRegisters = dumpBuses = false;
    dumpMM.clear();
    dumpCM.clear();
}

void CheckRun::run(const Statement& s, bool endExpected) {
    // Listings queued since the last run are typed before this run changes the machine, so they
    // show the values that failed.
    typeDumps();
    // A continued run starts from the current CMAR; any other starts at its address.
    if (!s.continueRun) machine.CMAR = int32_t(s.address);
    RunLimits limits{int16_t(s.noLimit ? noLimitAnswer : s.limit), s.noLimit};
    // The budget bounds only runs without a limit. It is reset to UINT64_MAX afterwards, so it
    // does not carry over to other runs.
    runStepBudget = s.noLimit ? budget : UINT64_MAX;
    ending = options.executed != nullptr ? runQuietlyNotingAddresses(limits, options.executed) : runQuietly(limits);
    runStepBudget = UINT64_MAX;
    ran = true;
    outcome.replayable = true;
    // Each view is taken right after its run, before any expectation is checked.
    if (options.recordStates) outcome.states.push_back(viewOfMachine(ending, budget));

    type("R");
    // The R dialog types the start address, or CNT for a continued run, and then the limit.
    type(s.continueRun ? "CNT" : hexDigits(s.address, 3));
    if (!s.noLimit) {
        type(std::to_string(s.limit));
    } else if (ending.budgetUsedUp()) {
        // The console would run on and on: the replay stops where the
        // largest limit it takes (or the budget) ends the run.
        type(std::to_string(budget < uint64_t(largestLimit) ? budget : uint64_t(largestLimit)));
    } else {
        type(std::to_string(noLimitAnswer));
    }

    // A run that used up its budget did not reach an end the console would show, so it fails and
    // stops the check.
    if (ending.budgetUsedUp()) {
        failAndStop(s.line, "the run did not end within " + std::to_string(budget) +
                                " steps (a run without a limit ends at a halt, an error or a break point)");
        return;
    }
    // An error ending counts as a failure unless an end expectation before the next run judges it.
    if (!endExpected && ending.errors.numbers != 0) {
        fail(s.line, "the run ended with " + endingText(ending, budget));
    }
}

void CheckRun::expectItems(const Statement& s) {
    for (const ItemExpectation& e : s.expectedItems) {
        const uint64_t value = itemValue(e.item);
        if (matches(e.pattern, value)) continue;
        const int digits = itemDigits(e.item, true);
        std::string expected, actual;
        if (e.item.kind == ItemName::Flags) {
            expected = flagPatternText(e.pattern);
            // The actual flags are shown with a full mask, so every bit appears as a digit.
            actual = flagPatternText(ValuePattern{value, (uint64_t(1) << flagCount) - 1});
        } else {
            expected = patternText(e.pattern, digits);
            actual = hexDigits(value, digits);
        }
        fail(s.line, itemNameText(e.item) + ": expected " + expected + ", got " + actual);
        // Bus registers queue the bus listing; every other item, flags included, queues the
        // register listing.
        if (e.item.kind == ItemName::Register && registerTable[e.item.index].line == ListingLine::Buses) {
            dumpBuses = true;
        } else {
            dumpRegisters = true;
        }
        // stopped is set here only by stopAtFirstFailure.
        if (stopped) return;
    }
}

void CheckRun::expectWords(const Statement& s) {
    const bool cm = s.memory == Memory::CM;
    const int digits = cm ? 10 : 4;
    const int addressDigits = cm ? 3 : 4;
    std::vector<unsigned> differing;
    for (unsigned address = s.address; address <= s.lastAddress; ++address) {
        // A single pattern covers the whole range; otherwise there is one pattern per address,
        // indexed from s.address.
        const ValuePattern& pattern = s.patterns.size() == 1 ? s.patterns[0] : s.patterns[address - s.address];
        const uint64_t word = cm ? machine.CM[address] : machine.MM[address];
        if (!matches(pattern, word)) differing.push_back(address);
    }
    if (differing.empty()) return;
    const char* memoryName = cm ? "CM " : "MM ";
    // At most wordsShown words are named: 12 differing words give 8 lines and "... and 4 more".
    for (size_t i = 0; i < differing.size() && i < wordsShown; ++i) {
        const unsigned address = differing[i];
        const ValuePattern& pattern = s.patterns.size() == 1 ? s.patterns[0] : s.patterns[address - s.address];
        const uint64_t word = cm ? machine.CM[address] : machine.MM[address];
        fail(s.line, memoryName + hexDigits(address, addressDigits) + ": expected " + patternText(pattern, digits) +
                         ", got " + hexDigits(word, digits));
        if (stopped) break;
    }
    // The summary is skipped once stopped; either way, the dump queued after it spans the first to
    // the last differing address.
    if (differing.size() > wordsShown && !stopped) {
        fail(s.line, "... and " + std::to_string(differing.size() - wordsShown) + " more words of " + memoryName +
                         hexDigits(s.address, addressDigits) + "-" + hexDigits(s.lastAddress, addressDigits));
    }
    (cm ? dumpCM : dumpMM).push_back({differing.front(), differing.back()});
}

void CheckRun::expectPrinter(const Statement& s) {
    std::string expected = s.text;
    if (!s.inlineText) {
        std::string path;
        if (!readNamed(s, s.file, path, expected)) return;
    }
    // When no output opened the printer, actual is empty, so an empty expectation then passes.
    const std::string actual = printerBytes();
    if (actual == expected) return;
    fail(s.line, printerDifference(expected, actual));
    std::string name;
    // The expected text goes into the replay as "expected.lpt", or a numbered name if that one is
    // taken.
    addReplayFile("expected.lpt", expected, name);
}

void CheckRun::expectEnd(const Statement& s) {
    if (endMatches(s, ending)) return;
    fail(s.line, "end: expected " + expectedEndText(s) + ", got " + endingText(ending, budget));
}

void CheckRun::expectSteps(const Statement& s) {
    const uint64_t steps = ending.steps();
    // With atMost, any count up to the number passes; otherwise the count must be exact.
    if (s.atMost ? steps <= s.number : steps == s.number) return;
    fail(s.line, std::string("steps: expected ") + (s.atMost ? "at most " : "") + std::to_string(s.number) + ", got " +
                     std::to_string(steps));
}

// Whether the statements after `at`, up to the next run, expect how that
// run ends.
bool endExpectedAfter(const std::vector<const Statement*>& statements, size_t at) {
    // The scan stops at the next Run: for Run, ExpectItems, ExpectEnd it returns true for the
    // first run.
    for (size_t i = at + 1; i < statements.size() && statements[i]->kind != StatementKind::Run; ++i) {
        if (statements[i]->kind == StatementKind::ExpectEnd) return true;
    }
    return false;
}

}  // namespace

std::string canonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a path that leads nowhere, and the empty string reports that.
    if (::realpath(path.c_str(), resolved) == nullptr) return "";
    return resolved;
}

bool readWholeFile(const std::string& path, std::string& bytes, std::string& problem) {
    bytes.clear();
    struct stat info;
    // stat comes first so that a folder gets its own message; when stat fails, fopen reports the
    // problem.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        problem = path + ": is a folder, not a file";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    char chunk[1 << 16];
    // Reads in 64 KiB chunks until fread returns 0; ferror then tells a read error from the end of
    // the file.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        problem = path + ": cannot be read";
        return false;
    }
    return true;
}

CheckOutcome runCheck(const CheckFile& file, const Check& check, const CheckPlace& place, const CheckOptions& options) {
    // The machine as at program start, and no device file from before. CM
    // is cleared as clearCM does, word by word, but only where a word is not
    // zero already (a zero word's decoded copy is right by storeCM's rule):
    // a check costs much less then, which the mutation mode feels.
    initRegisters();
    for (int address = 0; address < memoryWords; ++address) {
        if (machine.CM[address] != 0) storeCM(address, 0);
    }
    clearMM();
    // Cleared so that a stop request left from before cannot end this check's first run.
    machine.stopRequest = false;
    ::unlink(cardFileName);
    ::unlink(printerFileName);

    // The file's set-up statements come before the check's own, so each check of the file starts
    // from the same set-up.
    std::vector<const Statement*> statements;
    for (const Statement& s : file.setup) statements.push_back(&s);
    for (const Statement& s : check.statements) statements.push_back(&s);

    CheckRun run(place, options);
    for (size_t i = 0; i < statements.size() && !run.stopped; ++i) {
        const Statement& s = *statements[i];
        switch (s.kind) {
            case StatementKind::Load: run.load(s); break;
            case StatementKind::Cards: run.cards(s); break;
            case StatementKind::Set: run.set(s); break;
            case StatementKind::StoreWords: run.storeWords(s); break;
            case StatementKind::BreakPoint: run.breakPoint(s); break;
            // A budget applies only to the runs that come after it.
            case StatementKind::Budget: run.budget = s.number; break;
            case StatementKind::Run: run.run(s, endExpectedAfter(statements, i)); break;
            case StatementKind::ExpectItems: run.expectItems(s); break;
            case StatementKind::ExpectWords: run.expectWords(s); break;
            case StatementKind::ExpectPrinter: run.expectPrinter(s); break;
            case StatementKind::ExpectEnd: run.expectEnd(s); break;
            case StatementKind::ExpectSteps: run.expectSteps(s); break;
        }
    }
    // Listings queued after the last run are typed, then E ends the session.
    run.typeDumps();
    run.type("E");
    // Device files closed, as at the end of the program.
    initRegisters();
    // A replay is kept only for a failed check when one is wanted; a passing check returns an
    // empty session with no files.
    if (!options.wantReplay || run.outcome.passed) run.outcome.replay = Replay{};
    return run.outcome;
}
