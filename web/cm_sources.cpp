#include "web/cm_sources.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "console/hex.h"
#include "debug/break_points.h"
#include "debug/run.h"
#include "machine/machine_state.h"
#include "web/json_writer.h"
#include "web/machine_view.h"

namespace {

// Every source seen so far, by name; a source gone from the folder is
// dropped at the next look.
std::map<std::string, std::shared_ptr<const FolderSource>> known;

bool isSourceName(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".asm") == 0;
}

// With the assembler's own reader: the folder is read at every picture of
// the data-path view, and a read a character at a time cost more than the
// rest of the picture.
bool readWhole(const std::filesystem::path& path, std::string& bytes) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && readSourceFile(path.string(), bytes);
}

// The source `name` with `bytes`: as seen before when the bytes are the same,
// else assembled anew.
std::shared_ptr<const FolderSource> assembled(const std::string& name, std::string bytes) {
    auto before = known.find(name);
    if (before != known.end() && before->second->text == bytes) return before->second;
    auto source = std::make_shared<FolderSource>();
    source->name = name;
    source->assembly = assembleSource(bytes, name);
    if (source->assembly.errors.empty() && !source->assembly.image.isMM) {
        source->words = wordSources(bytes, source->assembly);
    }
    source->text = std::move(bytes);
    return source;
}

void lookAtFolder() {
    std::map<std::string, std::shared_ptr<const FolderSource>> now;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) continue;
        const std::string name = entry.path().filename().string();
        if (!isSourceName(name)) continue;
        std::string bytes;
        if (!readWhole(entry.path(), bytes)) continue;
        now.emplace(name, assembled(name, std::move(bytes)));
    }
    known = std::move(now);
}

bool inCM(const FolderSource& source) {
    if (source.words.empty()) return false;
    for (const auto& [address, word] : source.assembly.image.words) {
        if (address >= unsigned(memoryWords) || machine.CM[address] != word) return false;
    }
    return true;
}

}  // namespace

int folderSourceKind(const std::string& name) {
    std::string bytes;
    if (!readWhole(name, bytes)) return -1;
    std::shared_ptr<const FolderSource> source = assembled(name, std::move(bytes));
    if (isSourceName(name)) known.insert_or_assign(name, source);
    return source->assembly.image.isMM ? 1 : 0;
}

SourcesInCM sourcesInCM() {
    lookAtFolder();
    SourcesInCM loaded;
    for (const auto& [name, source] : known) {
        if (inCM(*source)) loaded.push_back(source);
    }
    std::stable_sort(loaded.begin(), loaded.end(), [](const auto& a, const auto& b) {
        return a->words.size() > b->words.size();
    });
    return loaded;
}

const WordSource* loadedWordSource(const SourcesInCM& loaded, unsigned address) {
    if (loaded.empty()) return nullptr;
    auto found = loaded.front()->words.find(address);
    return found != loaded.front()->words.end() ? &found->second : nullptr;
}

namespace {

// Where the last run stopped with an error, as the first look after its end
// found it: the run's count, its error, the address (-1: not known) and the
// word that ran there.
struct RunStop {
    uint64_t runs = 0;
    int error = 0;
    int address = -1;
    uint64_t word = 0;
};
RunStop runStop;

void lookAtLastRun() {
    if (lastFinishedRun.runs == runStop.runs) return;
    runStop = RunStop{lastFinishedRun.runs, lastFinishedRun.error, -1, machine.MIR};
    if (runStop.error != 0) runStop.address = describeLastStep().address;
}

}  // namespace

std::string cmSourcesJson() {
    lookAtLastRun();
    Json j;
    open(j, '{');
    field(j, "cmar", formatHex3(unsigned(machine.CMAR) & 0xFFFu));
    key(j, "breakPoints");
    open(j, '[');
    for (const PointEntry& entry : breakPoints) {
        if (entry.used) value(j, formatHex3(unsigned(entry.address) & 0xFFFu));
    }
    close(j, ']');
    key(j, "stopped");
    const bool known = runStop.address >= 0 && runStop.address < memoryWords;
    if (runStop.error == 0 || (known && machine.CM[runStop.address] != runStop.word)) {
        raw(j, "null");
    } else {
        open(j, '{');
        numberField(j, "error", runStop.error);
        field(j, "address", known ? formatHex3(unsigned(runStop.address)) : "");
        close(j, '}');
    }
    key(j, "sources");
    open(j, '[');
    for (const auto& source : sourcesInCM()) {
        open(j, '{');
        field(j, "name", source->name);
        key(j, "lines");
        open(j, '[');
        for (const auto& [address, word] : source->words) {
            open(j, '[');
            number(j, address);
            number(j, word.line);
            std::string labels;
            for (const std::string& label : word.labels) labels += (labels.empty() ? "" : " ") + label;
            value(j, labels);
            value(j, word.items);
            close(j, ']');
        }
        close(j, ']');
        close(j, '}');
    }
    close(j, ']');
    close(j, '}');
    return j.text;
}
