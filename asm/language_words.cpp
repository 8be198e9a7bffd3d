/*
 * Gathers the language's words by kind from the assembler's own tables: the code names of each
 * field, the names in the field layouts, the directive list and the no-operation item. The kinds
 * are returned as name and word-list pairs in a fixed order.
 */
#include "asm/language_words.h"

#include "asm/assembler.h"
#include "asm/micro_syntax.h"
#include "machine/micro_codes.h"
#include "machine/word_format.h"

namespace {

std::vector<std::string> namesOf(FieldId f) {
    std::vector<std::string> names;
    // Codes run from 0 through fieldMaxCode inclusive. A code for which codeName gives null is
    // skipped, so the list keeps code order with the gaps left out.
    for (unsigned code = 0; code <= fieldMaxCode(f); ++code) {
        if (const char* name = codeName(f, code)) names.emplace_back(name);
    }
    return names;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> languageWords() {
    std::vector<std::string> fields;
    for (const FieldLayout& layout : fieldLayouts) fields.emplace_back(layout.name);
    std::vector<std::string> directives(std::begin(assemblerDirectives), std::end(assemblerDirectives));
    return {
        {"alu", namesOf(FieldId::ALUF)},
        {"shift", namesOf(FieldId::SHFT)},
        {"memory", namesOf(FieldId::MEMC)},
        {"special", namesOf(FieldId::SPEC)},
        {"nothing", {noOperationItem}},
        {"sequencer", namesOf(FieldId::SEQ)},
        {"condition", namesOf(FieldId::COND)},
        {"lbus", namesOf(FieldId::LSRC)},
        {"rbus", namesOf(FieldId::RSRC)},
        {"sbus", namesOf(FieldId::SDST)},
        {"field", fields},
        {"directive", directives},
    };
}
