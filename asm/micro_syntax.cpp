#include "asm/micro_syntax.h"

#include "console/hex.h"

namespace {

// Names by code; nullptr where a code has no name.
const char* const lsrcNames[16] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7",
                                   "R(IR67)", "R(IR67+1)", "PC", "IOBUS", "MM", "IR", "FSR", "0"};
const char* const rsrcNames[16] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7",
                                   "R(IR45)", "R(IR45+1)", nullptr, nullptr, nullptr, nullptr,
                                   nullptr, "0"};
const char* const alufNames[8] = {"ADD", "SUB", "AND", "OR", "XOR", "ALUIR", nullptr, "PASS"};
const char* const shftNames[8] = {"SHL", "SHR", "ASL", "ASR", "SEXT", "SWAP", nullptr, "NOSHIFT"};
const char* const sdstNames[16] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7",
                                   "R(IR45)", "R(IR45+1)", "R(IR67)", "R(IR67+1)", "PC",
                                   nullptr, nullptr, "NONE"};
const char* const memcNames[4] = {"READ", "WRITE", nullptr, "NOMEM"};
const char* const seqNames[16] = {"JUMP", "CALL", "RETURN", "BRT", "BRF", "DISP03", "DISP45",
                                  "DISP47", "BRF0", nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, "NEXT"};
const char* const condNames[8] = {"ZER", "NEG", "CRY", "OVR", "T", "C0", nullptr, "ALWAYS"};
const char* const specNames[16] = {"DECC", "LDFSR", "CRYIN", "ONEIN", "LDIR", "LDIO",
                                   "LDC", "IOEXEC", "SETT", "CLRT", "INC45", "INC67",
                                   "DEC67", "HALT", "OVHALT", "NOSPEC"};

struct NameTable {
    const char* const* names;
    unsigned count;
};

NameTable namesOf(FieldId f) {
    switch (f) {
        case FieldId::LSRC: return {lsrcNames, 16};
        case FieldId::RSRC: return {rsrcNames, 16};
        case FieldId::ALUF: return {alufNames, 8};
        case FieldId::SHFT: return {shftNames, 8};
        case FieldId::SDST: return {sdstNames, 16};
        case FieldId::MEMC: return {memcNames, 4};
        case FieldId::SEQ: return {seqNames, 16};
        case FieldId::COND: return {condNames, 8};
        case FieldId::SPEC: return {specNames, 16};
        case FieldId::ADRS: break;
    }
    return {nullptr, 0};
}

}  // namespace

const char* codeName(FieldId f, unsigned code) {
    NameTable table = namesOf(f);
    return code < table.count ? table.names[code] : nullptr;
}

int findCode(FieldId f, std::string_view upperName) {
    NameTable table = namesOf(f);
    for (unsigned code = 0; code < table.count; ++code) {
        if (table.names[code] != nullptr && upperName == table.names[code]) return int(code);
    }
    return -1;
}

std::string asciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return upper;
}

std::string hexText(uint64_t value, int digits) {
    std::string text(size_t(digits), '0');
    writeHexDigits(text.data(), value, digits);
    return text;
}
