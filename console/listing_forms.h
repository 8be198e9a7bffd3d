// The field forms of the register and bus listings. The register dump, the
// bus dump and the trace listing all build their lines from these, so a
// value always has the same text and stands under the same header text.
//
// Every writer puts its characters at `out` and returns the position after
// them; nothing is allocated, so the trace listing can use them every step.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/hex.h"
#include "machine/machine_state.h"

// Header texts, each as wide as the value text written under it.
constexpr std::string_view cmarHeaderText = "CMAR ";
constexpr std::string_view marHeaderText = "MAR  ";
constexpr std::string_view cHeaderText = "C  ";
constexpr std::string_view pcHeaderText = " PC  ";
constexpr std::string_view irHeaderText = " IR  ";
constexpr std::string_view flagHeaderText = "ZNCOCT ";
constexpr std::string_view fsrHeaderText = "FSR ";
constexpr std::string_view lbusHeaderText = "LBUS ";
constexpr std::string_view rbusHeaderText = "RBUS ";
constexpr std::string_view abusHeaderText = "ABUS ";
constexpr std::string_view sbusHeaderText = "SBUS ";
constexpr std::string_view iobusHeaderText = "IOBUS ";

// Width of " Rn  ", the header text of general register n.
constexpr size_t registerHeaderWidth = 5;

// Widths of the register line (CMAR to R7) and the bus line (LBUS to IOBUS,
// with the blank behind IOBUS), by the header texts; every value text is as
// wide as the header text it stands under.
constexpr size_t registerLineWidth = cmarHeaderText.size() + marHeaderText.size() + cHeaderText.size() +
                                     pcHeaderText.size() + irHeaderText.size() + flagHeaderText.size() +
                                     fsrHeaderText.size() + 8 * registerHeaderWidth;
constexpr size_t busLineWidth = lbusHeaderText.size() + rbusHeaderText.size() + abusHeaderText.size() +
                                sbusHeaderText.size() + iobusHeaderText.size();

// Room for one line built from these pieces and its line end (CR LF at most).
// The widest line, a trace listing line with every column, is the register
// line and the bus line together; the rest is margin.
constexpr size_t listingLineRoom = 128;
static_assert(registerLineWidth + busLineWidth + 2 <= listingLineRoom);

inline char* putText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// " Rn  ": the header text of general register n.
inline char* putRegisterHeader(char* out, int n) {
    out[0] = ' ';
    out[1] = 'R';
    out[2] = char('0' + n);
    out[3] = ' ';
    out[4] = ' ';
    return out + registerHeaderWidth;
}

// CMAR: three digits, two blanks.
inline char* putCmarValue(char* out, int32_t cmar) {
    writeHexDigits(out, uint32_t(cmar), 3);
    out[3] = ' ';
    out[4] = ' ';
    return out + 5;
}

// MAR: four digits, one blank.
inline char* putMarValue(char* out, uint16_t mar) {
    writeHexDigits(out, mar, 4);
    out[4] = ' ';
    return out + 5;
}

// C: two digits, one blank.
inline char* putCValue(char* out, uint8_t c) {
    writeHexDigits(out, c, 2);
    out[2] = ' ';
    return out + 3;
}

// A machine word (PC, IR, R0-R7, the buses): four digits, one blank.
inline char* putWordValue(char* out, uint16_t word) {
    writeHexDigits(out, word, 4);
    out[4] = ' ';
    return out + 5;
}

// The flags ZER, NEG, CRY, OVR, CZ, T as 1 or 0.
inline char* putFlagDigits(char* out, const MachineState& m) {
    out[0] = m.ZER ? '1' : '0';
    out[1] = m.NEG ? '1' : '0';
    out[2] = m.CRY ? '1' : '0';
    out[3] = m.OVR ? '1' : '0';
    out[4] = m.CZ ? '1' : '0';
    out[5] = m.T ? '1' : '0';
    return out + 6;
}

// The flag digits, then one blank.
inline char* putFlagsValue(char* out, const MachineState& m) {
    out = putFlagDigits(out, m);
    out[0] = ' ';
    return out + 1;
}

// FSR: a blank, the last of its four digits, two blanks.
inline char* putFsrValue(char* out, uint16_t fsr) {
    out[0] = ' ';
    writeHexDigits(out + 1, fsr, 1);
    out[2] = ' ';
    out[3] = ' ';
    return out + 4;
}

// The register listing lines (registerLineWidth characters each, no line end).
inline char* putRegisterHeaderLine(char* out) {
    out = putText(out, cmarHeaderText);
    out = putText(out, marHeaderText);
    out = putText(out, cHeaderText);
    out = putText(out, pcHeaderText);
    out = putText(out, irHeaderText);
    out = putText(out, flagHeaderText);
    out = putText(out, fsrHeaderText);
    for (int n = 0; n < 8; ++n) out = putRegisterHeader(out, n);
    return out;
}

inline char* putRegisterValueLine(char* out, const MachineState& m) {
    out = putCmarValue(out, m.CMAR);
    out = putMarValue(out, m.MAR);
    out = putCValue(out, m.C);
    out = putWordValue(out, m.PC);
    out = putWordValue(out, m.IR);
    out = putFlagsValue(out, m);
    out = putFsrValue(out, m.FSR);
    for (int n = 0; n < 8; ++n) out = putWordValue(out, m.R[n]);
    return out;
}

// The bus listing lines: LBUS RBUS ABUS SBUS IOBUS, no blank at the end.
// Each writer puts the blank behind IOBUS too, then returns its position, so
// its buffer needs busLineWidth characters.
static_assert(iobusHeaderText.back() == ' ');

inline char* putBusHeaderLine(char* out) {
    out = putText(out, lbusHeaderText);
    out = putText(out, rbusHeaderText);
    out = putText(out, abusHeaderText);
    out = putText(out, sbusHeaderText);
    out = putText(out, iobusHeaderText);
    return out - 1;
}

inline char* putBusValueLine(char* out, const MachineState& m) {
    out = putWordValue(out, m.LBUS);
    out = putWordValue(out, m.RBUS);
    out = putWordValue(out, m.ABUS);
    out = putWordValue(out, m.SBUS);
    out = putWordValue(out, m.IOBUS);
    return out - 1;
}
