/*
 * Builds every one-field variant of an assembled microprogram, runs the check files against each
 * variant and reports the variants that no check catches. mutantsOf walks the image word by word
 * and uses VariantList to collect each word's changed codes and off-by-one numbers, dropping
 * duplicates. runMutants first runs every check once on the unchanged source, keeping only the
 * checks that load it, together with what their runs left and which CM addresses they executed. It
 * then splits the variants into chunks for runJobs; each job returns one verdict line per variant.
 * The parent joins the verdicts back in variant order and prints the score and the survivors
 * grouped by source line.
 */
#include "check/mutants.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "asm/assembler.h"
#include "asm/micro_syntax.h"
#include "check/check_run.h"
#include "check/process_pool.h"
#include "machine/machine_state.h"
#include "machine/micro_codes.h"
#include "machine/word_format.h"

namespace {

// Upper bound for the "target" number, which spans the bits from COND's first to ADRS's last;
// largestAdrs bounds ADRS alone.
constexpr unsigned largestTarget = 0xFFF;   // COND x 200 + ADRS
constexpr unsigned largestAdrs = 0x1FF;

// A field's code as a source line writes it.
std::string codeText(FieldId field, unsigned code) {
    // RSRC's two special codes are written as "R=#" and "R=##" before the name lookup. A code with
    // no name is written as FIELD=number, e.g. code 5 gives "<field name>=5". Only LSRC, RSRC and
    // SDST get a prefix.
    const char* name = codeName(field, code);
    const char* prefix = field == FieldId::LSRC ? "L=" : field == FieldId::RSRC ? "R=" : field == FieldId::SDST ? "S=" : "";
    if (field == FieldId::RSRC && code == RsrcAdrs) return "R=#";
    if (field == FieldId::RSRC && code == RsrcConstant) return "R=##";
    if (name == nullptr) return std::string(layoutOf(field).name) + "=" + std::to_string(code);
    return prefix + std::string(name);
}

// Collects the variants of one word into the shared out list. original is the unchanged word and
// line is its source line.
struct VariantList {
    unsigned address;
    int line;
    uint64_t original;
    std::vector<Mutant>& out;

    // Masks the word to the CM width, then drops it if it equals the original or if this address
    // already has the same word. That way two fields that yield one word count once, under the
    // first field's name. The duplicate scan runs over every variant so far.
    void add(const std::string& field, const std::string& from, const std::string& to, uint64_t word) {
        word &= cmWordMask;
        if (word == original) return;
        for (const Mutant& m : out) {
            if (m.address == address && m.word == word) return;   // the same variant by another field
        }
        out.push_back(Mutant{address, line, field, from, to, word});
    }

    // Tries each defined code other than the current one, replacing only that field's bits.
    void otherCodes(FieldId field) {
        const unsigned code = fieldCode(original, field);
        for (unsigned other = 0; other <= fieldMaxCode(field); ++other) {
            if (other == code || !codeDefined(field, other)) continue;
            add(layoutOf(field).name, codeText(field, code), codeText(field, other),
                (original & ~fieldMask(field)) | placeField(field, other));
        }
    }

    // A number in bits first-last off by one, within 0-largest.
    void offByOne(const std::string& field, int first, int last, unsigned largest, int digits) {
        // value-1 is added only when value > 0 and value+1 only when value < largest, so nothing
        // wraps: 0 gives only 1, and 0x1FF with largest 0x1FF gives only 0x1FE.
        const unsigned value = unsigned(microField(original, first, last));
        const uint64_t rest = original & ~bitsMask(first, last);
        if (value > 0) add(field, hexText(value, digits), hexText(value - 1, digits), rest | placeBits(first, last, value - 1));
        if (value < largest) add(field, hexText(value, digits), hexText(value + 1, digits), rest | placeBits(first, last, value + 1));
    }
};

}  // namespace

// For each word, the seven listed fields always get their other codes. SPEC and COND are varied
// only when there is no 16-bit constant, and COND only for conditional sequencing. The number off
// by one is chosen by the word: the target for jump and call, ADRS for branches, dispatches and
// R=#, and the constant for R=##. A missing line entry counts as 0.
std::vector<Mutant> mutantsOf(const std::vector<std::pair<unsigned, uint64_t>>& words, const std::vector<int>& lines) {
    std::vector<Mutant> mutants;
    for (size_t i = 0; i < words.size(); ++i) {
        const auto [address, word] = words[i];
        // The list is bound to mutants by reference, so the duplicate check sees the variants of
        // earlier words too.
        VariantList list{address, i < lines.size() ? lines[i] : 0, word, mutants};
        const unsigned seq = fieldCode(word, FieldId::SEQ);
        const unsigned rsrc = fieldCode(word, FieldId::RSRC);
        const bool constant16 = rsrc == RsrcConstant;   // bits 24-39 are RBUS's constant; SPEC counts as 15
        for (FieldId field : {FieldId::LSRC, FieldId::RSRC, FieldId::ALUF, FieldId::SHFT, FieldId::SDST,
                              FieldId::MEMC, FieldId::SEQ}) {
            list.otherCodes(field);
        }
        if (!constant16) list.otherCodes(FieldId::SPEC);
        const bool branch = seq == SeqBranchIfTrue || seq == SeqSkipIfTrue || seq == SeqRestartIfTrue;
        if (branch && !constant16) list.otherCodes(FieldId::COND);
        // These choices are exclusive: a jump or call varies the whole target and never ADRS on
        // its own.
        if (seq == SeqJump || seq == SeqCall) {
            list.offByOne("target", layoutOf(FieldId::COND).first, layoutOf(FieldId::ADRS).last, largestTarget, 3);
        } else if (branch || seq == SeqDispatchOpcode || seq == SeqDispatchIr45 || seq == SeqDispatchIr47 || rsrc == RsrcAdrs) {
            list.offByOne("ADRS", layoutOf(FieldId::ADRS).first, layoutOf(FieldId::ADRS).last, largestAdrs, 3);
        }
        if (constant16) list.offByOne("constant", constantFirstBit, 39, 0xFFFF, 4);
    }
    return mutants;
}

namespace {

// The checks that load the source, cheapest first, so that a variant is
// usually caught by a short run.
struct CheckRef {
    size_t file;
    size_t check;
    // Wall time of the check's run on the source; the checks are sorted by it.
    double seconds;
    std::vector<MachineView> views;   // what each run of the check left on the source
    // Indexed by CM address and sized memoryWords; a non-zero byte lets a variant at that address
    // skip the check when it is zero.
    std::vector<uint8_t> executed;    // the CM addresses its runs execute on the source
};

// Adds to `differing` the names of what the runs of a variant left
// otherwise than the source's runs did (a run more or fewer counts as "runs").
void noteDifferences(const std::vector<MachineView>& source, const std::vector<MachineView>& variant,
                     std::vector<std::string>& differing) {
    // Keeps each name once, in the order first seen.
    auto note = [&](const std::string& name) {
        if (std::find(differing.begin(), differing.end(), name) == differing.end()) differing.push_back(name);
    };
    // Runs are paired by position and entries by index, only over the common length, and each
    // entry is named from the source's view. With 3 source runs and 2 variant runs, "runs" is
    // noted and the first two runs are still compared.
    if (source.size() != variant.size()) note("runs");
    for (size_t r = 0; r < source.size() && r < variant.size(); ++r) {
        for (size_t i = 0; i < source[r].size() && i < variant[r].size(); ++i) {
            if (source[r][i].second != variant[r][i].second) note(source[r][i].first);
        }
    }
}

// Puts the names of what a variant changed in the order of the machine's
// views ("runs" first), so that a survivor's line is the same whatever order
// the checks ran in (they run fastest first, by their measured times).
void orderAsInTheViews(std::vector<std::string>& names, const std::vector<MachineView>& views) {
    // A name's rank is its index+1 in the first view that holds it; "runs" ranks 0 and an unknown
    // name ranks last. The stable sort keeps equal ranks in their found order.
    auto rank = [&](const std::string& name) -> size_t {
        if (name == "runs") return 0;
        for (const MachineView& view : views) {
            for (size_t i = 0; i < view.size(); ++i) {
                if (view[i].first == name) return i + 1;
            }
        }
        return SIZE_MAX;
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    // Space-separated. An empty list gives "", which makes a verdict of just "0 ".
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

std::vector<std::string> sourceLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits on '\n' and strips one trailing '\r' from each line. The result always has at least
    // one line: empty text gives one empty line, and text ending in a newline gives a final empty
    // line, which the verdict reader drops.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

std::string trimmed(const std::string& text) {
    // Only spaces and tabs are trimmed; an all-blank line gives "".
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string baseName(const std::string& path) {
    // Trailing slashes are not removed, so a path ending in '/' gives "".
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int runMutants(const std::string& source, const std::vector<CheckFile>& files,
               const std::vector<std::string>& checkFolders, uint64_t budget, int processes,
               const std::string& workRoot) {
    std::string text, problem;
    if (!readWholeFile(source, text, problem)) {
        std::fprintf(stderr, "torix5-check: %s\n", problem.c_str());
        return 2;
    }
    const std::string sourceName = baseName(source);
    const AssemblyResult assembly = assembleSource(text, sourceName);
    if (!assembly.errors.empty()) {
        for (const std::string& error : assembly.errors) std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // The image's isMM flag marks a main-memory source, which is refused.
    if (assembly.image.isMM) {
        std::fprintf(stderr, "torix5-check: %s is a main-memory source; --mutants takes a microprogram\n",
                     source.c_str());
        return 2;
    }

    // The variants follow this word order, which is also the order of the verdicts and of the
    // report.
    std::vector<std::pair<unsigned, uint64_t>> words(assembly.image.words.begin(), assembly.image.words.end());
    std::vector<int> lines;
    // The last placed line whose range covers the address wins; 0 when none does. The scan is
    // linear per word.
    for (const auto& [address, word] : words) {
        int line = 0;
        for (const PlacedLine& placed : assembly.placedLines) {
            if (address >= placed.address && address < placed.address + placed.count) line = placed.line;
        }
        lines.push_back(line);
    }
    const std::vector<Mutant> mutants = mutantsOf(words, lines);

    CheckOptions options;
    options.budget = budget;
    options.wantReplay = false;
    // The canonical source path and the assembled image. A check's outcome reports standInUsed,
    // and only checks with it set are kept as loading the source.
    options.standIn.path = canonicalPath(source);
    options.standIn.image = &assembly.image;
    // Both the folder and the check folder are the check file's own folder, and the place is never
    // confined.
    auto placeOf = [&](size_t f) {
        CheckPlace place;
        place.folder = checkFolders[f];
        place.checkFolder = checkFolders[f];
        return place;
    };

    // The checks must pass on the source itself, and some must load it.
    // What each of their runs leaves is what a variant is compared with.
    if (::chdir(workRoot.c_str()) != 0) return 2;
    // recordStates makes outcome.states hold the views that the variants are compared with.
    options.recordStates = true;
    std::vector<CheckRef> checks;
    std::vector<std::vector<MachineView>> sourceViews;
    int failing = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        for (size_t c = 0; c < files[f].checks.size(); ++c) {
            const auto start = std::chrono::steady_clock::now();
            // A fresh zeroed buffer for each check, so executed belongs to that check alone.
            std::vector<uint8_t> executed(memoryWords, 0);
            CheckOptions sourceOptions = options;
            sourceOptions.executed = executed.data();
            const CheckOutcome outcome = runCheck(files[f], files[f].checks[c], placeOf(f), sourceOptions);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Every failing check is reported before the status-2 return, not only the first.
            if (!outcome.passed) {
                ++failing;
                std::fprintf(stderr, "torix5-check: %s:%d: %s fails on %s itself: %s\n", files[f].path.c_str(),
                             files[f].checks[c].line, files[f].checks[c].name.c_str(), sourceName.c_str(),
                             outcome.failures.empty() ? "" : outcome.failures[0].text.c_str());
            }
            // Only checks that loaded the source are kept; one that did not load it still counts
            // toward failing.
            if (outcome.standInUsed) checks.push_back({f, c, seconds, outcome.states, executed});
        }
    }
    if (failing > 0) return 2;
    if (checks.empty()) {
        std::fprintf(stderr, "torix5-check: no check loads %s\n", source.c_str());
        return 2;
    }
    // Stable sort, so checks with equal times stay in file order.
    std::stable_sort(checks.begin(), checks.end(), [](const CheckRef& a, const CheckRef& b) { return a.seconds < b.seconds; });

    // The variants in chunks, one chunk to a process at a time. A line per
    // variant: "1" when a check catches it, else "0" and the names of what
    // its runs left otherwise than the source's did, or "0 -" when no check
    // executes its word. A check that never executes the changed word runs
    // exactly as on the source: it is not run again.
    const int chunk = std::max(1, int(mutants.size() / size_t(std::max(1, processes) * 16)) + 1);
    const int jobCount = int((mutants.size() + size_t(chunk) - 1) / size_t(chunk));
    // Each job copies the image once, patches one word for each variant and restores it after the
    // variant's checks.
    const std::vector<JobResult> jobs = runJobs(jobCount, processes, workRoot, [&](int job) {
        std::string lines;
        MemoryImage variant = assembly.image;
        CheckOptions variantOptions = options;
        variantOptions.standIn.image = &variant;
        // A variant needs only one failing expectation to count as caught.
        variantOptions.stopAtFirstFailure = true;
        for (size_t m = size_t(job) * size_t(chunk); m < mutants.size() && m < size_t(job + 1) * size_t(chunk); ++m) {
            variant.words[mutants[m].address] = mutants[m].word;
            bool caught = false;
            bool executed = false;
            std::vector<std::string> differing;
            for (const CheckRef& ref : checks) {
                // A check that never executed this address is skipped. executed is set when any
                // check does execute it.
                if (!ref.executed[mutants[m].address]) continue;
                executed = true;
                const CheckOutcome outcome =
                    runCheck(files[ref.file], files[ref.file].checks[ref.check], placeOf(ref.file), variantOptions);
                // Stops at the first catching check. Since the checks are cheapest first, the
                // later, slower ones are not run.
                if (!outcome.passed) {
                    caught = true;
                    break;
                }
                // Differences accumulate only over the checks that passed.
                noteDifferences(ref.views, outcome.states, differing);
            }
            if (!caught && executed) orderAsInTheViews(differing, checks.front().views);
            // The verdict is "0 " with nothing after it when every run matched the source's.
            lines += caught ? "1" : !executed ? "0 -" : "0 " + joined(differing);
            lines += "\n";
            // Restoring the word keeps the next variant one word away from the source.
            variant.words[mutants[m].address] = assembly.image.words.at(mutants[m].address);
        }
        return lines;
    });
    std::vector<std::string> verdicts;
    for (int j = 0; j < jobCount; ++j) {
        // The last job may be short: in the 1000-variant example, job 62 expects 1000 - 992 = 8
        // lines.
        const size_t expected = std::min(mutants.size(), size_t(j + 1) * size_t(chunk)) - size_t(j) * size_t(chunk);
        std::vector<std::string> lines = sourceLines(jobs[size_t(j)].text);
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        // An unfinished job or a wrong line count abandons the whole report with status 2.
        if (!jobs[size_t(j)].finished || lines.size() != expected) {
            std::fprintf(stderr, "torix5-check: %s\n",
                         jobs[size_t(j)].problem.empty() ? "a worker's results were lost" : jobs[size_t(j)].problem.c_str());
            return 2;
        }
        // Jobs are appended in index order, so verdicts[m] matches mutants[m].
        verdicts.insert(verdicts.end(), lines.begin(), lines.end());
    }

    // The report.
    const std::vector<std::string> sourceText = sourceLines(text);
    size_t survivors = 0;
    size_t unchanged = 0;
    size_t unexecuted = 0;
    // "0 -" is unexecuted, and "0 " (size 2) is unchanged. The remaining survivors name what they
    // changed.
    for (const std::string& v : verdicts) {
        if (v[0] != '0') continue;
        ++survivors;
        unexecuted += v == "0 -";
        unchanged += v.size() <= 2;
    }
    const size_t caught = mutants.size() - survivors;
    // The distinct files of the kept checks, sorted, for the header line.
    std::vector<size_t> filesUsed;
    for (const CheckRef& ref : checks) {
        if (std::find(filesUsed.begin(), filesUsed.end(), ref.file) == filesUsed.end()) filesUsed.push_back(ref.file);
    }
    std::sort(filesUsed.begin(), filesUsed.end());
    std::printf("mutants of %s: %zu variants of %zu microinstructions, run against %zu %s of", source.c_str(),
                mutants.size(), words.size(), checks.size(), checks.size() == 1 ? "check" : "checks");
    for (size_t f : filesUsed) std::printf(" %s", files[f].path.c_str());
    std::printf("\ncaught %zu, survived %zu: score %.1f %%\n", caught, survivors,
                mutants.empty() ? 100.0 : 100.0 * double(caught) / double(mutants.size()));
    if (survivors > 0) {
        std::printf("of the survivors, %zu are in words no check executes, %zu leave every run of every check as"
                    " the source does, and %zu change only what no check expects\n",
                    unexecuted, unchanged, survivors - unchanged - unexecuted);
        std::printf("\nsurvivors, by source line, with what they change in the checks' runs:\n");
        // Survivors of one word are consecutive because mutantsOf lists variants word by word. A
        // header line is printed when the line or the address changes, and the -1 and ~0u starting
        // values make the first survivor print one.
        int lastLine = -1;
        unsigned lastAddress = ~0u;
        for (size_t m = 0; m < mutants.size(); ++m) {
            if (verdicts[m][0] != '0') continue;
            const Mutant& mutant = mutants[m];
            if (mutant.line != lastLine || mutant.address != lastAddress) {
                // A line number of 0, or one past the end of the source, shows no text.
                const std::string line = mutant.line > 0 && size_t(mutant.line) <= sourceText.size()
                                             ? trimmed(sourceText[size_t(mutant.line) - 1])
                                             : "";
                std::printf("%s:%d: %s  %s\n", sourceName.c_str(), mutant.line, hexText(mutant.address, 3).c_str(),
                            line.c_str());
                lastLine = mutant.line;
                lastAddress = mutant.address;
            }
            const std::string change = mutant.from + " -> " + mutant.to;
            const std::string differing = verdicts[m] == "0 -"       ? "(no check executes this word)"
                                          : verdicts[m].size() > 2 ? verdicts[m].substr(2)
                                                                   : "nothing";
            std::printf("    %-8s %-28s %s\n", mutant.field.c_str(), change.c_str(), differing.c_str());
        }
    }
    // Status 1 when any variant survived.
    return survivors == 0 ? 0 : 1;
}
