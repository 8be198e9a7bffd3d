// The microprogram sources of the working folder and the ones the words in
// CM came from, so that the page can show a CMAR, a break point or the word
// that stopped a run on its source line, and the view's CM list each word's
// label and items.
//
// A source counts as loaded when it assembles without errors into a CM image
// and every word of that image is in CM at its address: whatever way the
// words came there (L of the assembled load file, or typed in by C), and
// whatever the names. A source edited since then no longer assembles into
// what CM holds, and so stops counting. The sources are the folder's files
// whose names end in ".asm"; each is read at every look and assembled again
// only when its bytes changed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/word_sources.h"

struct FolderSource {
    std::string name;                        // the file's name in the folder
    std::string text;                        // its bytes, as last read
    AssemblyResult assembly;
    std::map<unsigned, WordSource> words;    // filled when it assembled into a CM image
};

// The folder's sources whose words are all in CM now: the one with the most
// words first, then by name. Each stays as it is while it is held, whatever
// later looks at the folder find.
using SourcesInCM = std::vector<std::shared_ptr<const FolderSource>>;
SourcesInCM sourcesInCM();

// Whether the folder's file `name` is a main-memory source (its first
// statement is ".mm"): 1, or 0 for a microprogram; -1 when it cannot be read.
// Its assembly is kept for the next look at the folder.
int folderSourceKind(const std::string& name);

// The word at CM `address` in the first source of sourcesInCM(), or nullptr.
const WordSource* loadedWordSource(const SourcesInCM& loaded, unsigned address);

// For the page's editor and the view's CM list: CMAR, the break points,
// where the last run stopped with an error, the loaded sources with the
// source line, labels and items of each of their words, as one JSON object:
//   {"cmar": "002", "breakPoints": ["002", ...],
//    "stopped": null or {"error": 2, "address": "005"},
//    "sources": [{"name": "isa.asm",
//                 "lines": [[address, line, "labels", "items"], ...]}, ...]}
// Addresses are numbers in the JSON arrays, CMAR, break points and the
// stopped address the console's three hex digits; the labels of a word are
// joined by blanks.
//
// "stopped" tells the error that ended the last R or trace run and the CM
// address of the microinstruction that reported it (the console's message
// names none). The address is worked out at the first call after the run,
// while the machine is as the run left it, from the word in MIR and the CMAR
// it left, as the data-path view finds the last step's address
// (describeLastStep); it is "" when that state does not tell. "stopped" is
// null after a run that ended without an error, before any run, and once CM
// at that address no longer holds the word that ran there.
std::string cmSourcesJson();
