// The registers, buses and flags the console knows, each named once: what the
// operator types at "   DEVICE ?", its selector code, where its value lives
// in the machine state, how many hexadecimal digits it has, and how the
// register and bus listings show it. The device selector, Change, Dump's
// register and bus lines, the trace item selection, the trace listing's
// columns, Initialize's clear of the registers and the web page's picture of
// the machine all work from this table,
// so adding or renaming a register is one line here.
//
// The writers put their characters at `out` and return the position after
// them; nothing is allocated, so the trace listing can use them every step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/hex.h"
#include "console/selector.h"
#include "machine/machine_state.h"

// How a register is shown in the listings and how C changes it.
enum class RegisterForm : uint8_t {
    Word,      // four digits, one blank; C takes any word (PC, IR, R0-R7, the buses)
    MMAddress, // MAR: shown as a word; C takes only an MM address
    CMAddress, // CMAR: three digits, two blanks; C takes only a CM address
    Byte,      // C: two digits, one blank
    Flags,     // FLAG: the flags' 0/1 digits, one blank; C asks for them one by one
    Status,    // FSR: a blank, its last digit, two blanks; C shows that digit, takes a word
};

// The line of D's listing a register stands in (and the group "*" or "B*"
// selects it with in the trace item dialog).
enum class ListingLine : uint8_t { Registers, Buses };

struct RegisterEntry {
    std::string_view name;          // as typed at "   DEVICE ?"; the web page's name too
    SelectorCode code;              // the selector's code (SelGeneralRegister for R0-R7)
    RegisterForm form;
    ListingLine line;
    std::string_view header;        // its header text in the listings
    uint8_t digits;                 // hexadecimal digits of its whole value
    uint16_t MachineState::*word;   // its place, for the 16-bit ones but R0-R7
    int8_t general;                 // n for Rn, else -1
};

// In the order of the listings: D's register line, then its bus line; the
// trace listing's columns stand in the same order.
// clang-format off
constexpr RegisterEntry registerTable[] = {
    {"CMAR",  SelCMAR,  RegisterForm::CMAddress, ListingLine::Registers, "CMAR ",   3, nullptr,              -1},
    {"MAR",   SelMAR,   RegisterForm::MMAddress, ListingLine::Registers, "MAR  ",   4, &MachineState::MAR,   -1},
    {"C",     SelC,     RegisterForm::Byte,      ListingLine::Registers, "C  ",     2, nullptr,              -1},
    {"PC",    SelPC,    RegisterForm::Word,      ListingLine::Registers, " PC  ",   4, &MachineState::PC,    -1},
    {"IR",    SelIR,    RegisterForm::Word,      ListingLine::Registers, " IR  ",   4, &MachineState::IR,    -1},
    {"FLAG",  SelFLAG,  RegisterForm::Flags,     ListingLine::Registers, "ZNCOCT ", 0, nullptr,              -1},
    {"FSR",   SelFSR,   RegisterForm::Status,    ListingLine::Registers, "FSR ",    4, &MachineState::FSR,   -1},
    {"R0", SelGeneralRegister, RegisterForm::Word, ListingLine::Registers, " R0  ", 4, nullptr, 0},
    {"R1", SelGeneralRegister, RegisterForm::Word, ListingLine::Registers, " R1  ", 4, nullptr, 1},
    {"R2", SelGeneralRegister, RegisterForm::Word, ListingLine::Registers, " R2  ", 4, nullptr, 2},
    {"R3", SelGeneralRegister, RegisterForm::Word, ListingLine::Registers, " R3  ", 4, nullptr, 3},
    {"R4", SelGeneralRegister, RegisterForm::Word, ListingLine::Registers, " R4  ", 4, nullptr, 4},
    {"R5", SelGeneralRegister, RegisterForm::Word, ListingLine::Registers, " R5  ", 4, nullptr, 5},
    {"R6", SelGeneralRegister, RegisterForm::Word, ListingLine::Registers, " R6  ", 4, nullptr, 6},
    {"R7", SelGeneralRegister, RegisterForm::Word, ListingLine::Registers, " R7  ", 4, nullptr, 7},
    {"LBUS",  SelLBUS,  RegisterForm::Word,      ListingLine::Buses,     "LBUS ",   4, &MachineState::LBUS,  -1},
    {"RBUS",  SelRBUS,  RegisterForm::Word,      ListingLine::Buses,     "RBUS ",   4, &MachineState::RBUS,  -1},
    {"ABUS",  SelABUS,  RegisterForm::Word,      ListingLine::Buses,     "ABUS ",   4, &MachineState::ABUS,  -1},
    {"SBUS",  SelSBUS,  RegisterForm::Word,      ListingLine::Buses,     "SBUS ",   4, &MachineState::SBUS,  -1},
    {"IOBUS", SelIOBUS, RegisterForm::Word,      ListingLine::Buses,     "IOBUS ",  4, &MachineState::IOBUS, -1},
};
// clang-format on
constexpr int registerCount = int(sizeof registerTable / sizeof registerTable[0]);

// The flags, in the order of the FLAG column and of C's questions; the
// column's header is their initials.
struct FlagEntry {
    std::string_view name;
    uint8_t MachineState::*place;
};
constexpr FlagEntry flagTable[] = {
    {"ZER", &MachineState::ZER}, {"NEG", &MachineState::NEG}, {"CRY", &MachineState::CRY},
    {"OVR", &MachineState::OVR}, {"CZ", &MachineState::CZ},   {"T", &MachineState::T},
};
constexpr int flagCount = int(sizeof flagTable / sizeof flagTable[0]);

// Checks of the table that nothing else would catch at once.
constexpr bool flagHeaderIsInitials() {
    for (const RegisterEntry& e : registerTable) {
        if (e.form != RegisterForm::Flags) continue;
        if (e.header.size() != size_t(flagCount) + 1 || e.header.back() != ' ') return false;
        for (int i = 0; i < flagCount; ++i) {
            if (e.header[size_t(i)] != flagTable[i].name[0]) return false;
        }
    }
    return true;
}
static_assert(flagHeaderIsInitials());
// Whether a register is a 16-bit word of the machine state (registerWord
// gives its place); CMAR, C and the flags have forms and places of their own.
constexpr bool registerHoldsWord(const RegisterEntry& e) {
    return e.form == RegisterForm::Word || e.form == RegisterForm::MMAddress || e.form == RegisterForm::Status;
}
constexpr bool registerEntriesAreWhole() {
    for (const RegisterEntry& e : registerTable) {
        const bool generalRegister = e.code == SelGeneralRegister;
        if (generalRegister != (e.general >= 0)) return false;
        // Every word but R0-R7 names its place; the others have none.
        if (registerHoldsWord(e) && !generalRegister && e.word == nullptr) return false;
        if (!registerHoldsWord(e) && e.word != nullptr) return false;
        // The trace items keep one bit per selector code in 16 bits.
        if (int(e.code) < 0 || int(e.code) >= 16) return false;
    }
    return true;
}
static_assert(registerEntriesAreWhole());

// The 16-bit place of a register that holds a word (registerHoldsWord).
inline uint16_t& registerWord(MachineState& m, const RegisterEntry& e) {
    return e.general >= 0 ? m.R[e.general] : m.*e.word;
}
inline const uint16_t& registerWord(const MachineState& m, const RegisterEntry& e) {
    return e.general >= 0 ? m.R[e.general] : m.*e.word;
}

// Sets a register to 0: its word, CMAR, C, or every flag of FLAG.
inline void clearRegister(MachineState& m, const RegisterEntry& e) {
    switch (e.form) {
        case RegisterForm::CMAddress: m.CMAR = 0; break;
        case RegisterForm::Byte: m.C = 0; break;
        case RegisterForm::Flags:
            for (const FlagEntry& flag : flagTable) m.*flag.place = 0;
            break;
        default: registerWord(m, e) = 0; break;
    }
}

// The whole value of a register other than FLAG, for forms of `digits` digits.
inline uint32_t registerValue(const MachineState& m, const RegisterEntry& e) {
    switch (e.form) {
        case RegisterForm::CMAddress: return uint32_t(m.CMAR);
        case RegisterForm::Byte: return m.C;
        default: return registerWord(m, e);
    }
}

// The entry of a selector code (and register number, for SelGeneralRegister);
// null for codes that name no register (the memories, the groups, the end).
inline const RegisterEntry* registerOfCode(int code, int registerNumber) {
    for (const RegisterEntry& e : registerTable) {
        if (int(e.code) == code && (e.general < 0 || e.general == registerNumber)) return &e;
    }
    return nullptr;
}

// Widths of D's register line and bus line (with the blank behind IOBUS), by
// the header texts; every value text is as wide as the header text it stands
// under, but for IOBUS's, which is one narrower.
constexpr size_t listingLineWidth(ListingLine line) {
    size_t width = 0;
    for (const RegisterEntry& e : registerTable) {
        if (e.line == line) width += e.header.size();
    }
    return width;
}

// Room for one line built from these pieces and its line end (CR LF at most).
// The widest line, a trace listing line with every column, is the register
// line and the bus line together; the rest is margin.
constexpr size_t listingLineRoom = 128;
static_assert(listingLineWidth(ListingLine::Registers) + listingLineWidth(ListingLine::Buses) + 2 <=
              listingLineRoom);

inline char* putText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The flags as 1 or 0.
inline char* putFlagDigits(char* out, const MachineState& m) {
    for (int i = 0; i < flagCount; ++i) out[i] = (m.*flagTable[i].place) ? '1' : '0';
    return out + flagCount;
}

// A register's value text in the listings.
inline char* putRegisterValue(char* out, const RegisterEntry& e, const MachineState& m) {
    switch (e.form) {
        case RegisterForm::CMAddress:   // three digits, two blanks
            writeHexDigits(out, uint32_t(m.CMAR), 3);
            std::memcpy(out + 3, "  ", 2);
            return out + 5;
        case RegisterForm::Byte:   // two digits, one blank
            writeHexDigits(out, m.C, 2);
            out[2] = ' ';
            return out + 3;
        case RegisterForm::Flags:   // the digits, one blank
            out = putFlagDigits(out, m);
            *out = ' ';
            return out + 1;
        case RegisterForm::Status:   // a blank, the last of its four digits, two blanks
            out[0] = ' ';
            writeHexDigits(out + 1, m.FSR, 1);
            std::memcpy(out + 2, "  ", 2);
            return out + 4;
        default:   // a word: four digits, one blank
            writeHexDigits(out, registerWord(m, e), 4);
            out[4] = ' ';
            return out + 5;
    }
}

// D's register line (CMAR to R7) and bus line (LBUS to IOBUS), no line end.
// The register lines keep their last blanks; the bus lines drop the one
// behind IOBUS. Each writer still puts that blank, so a buffer for a bus line
// needs listingLineWidth(ListingLine::Buses) characters.
inline char* putListingHeaderLine(char* out, ListingLine line) {
    for (const RegisterEntry& e : registerTable) {
        if (e.line == line) out = putText(out, e.header);
    }
    return line == ListingLine::Buses ? out - 1 : out;
}

inline char* putListingValueLine(char* out, ListingLine line, const MachineState& m) {
    for (const RegisterEntry& e : registerTable) {
        if (e.line == line) out = putRegisterValue(out, e, m);
    }
    return line == ListingLine::Buses ? out - 1 : out;
}
