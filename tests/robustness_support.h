// Shared pieces of the robustness tests: a small printing program for the
// example microprogram, and small text helpers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/session.h"

namespace robustness {

// The example microprogram (a small machine language, examples/isa).
inline const std::filesystem::path isaImage =
    std::filesystem::path(TORIX5_SOURCE_DIR) / "examples" / "isa" / "isa.cm";
inline const std::filesystem::path copyImage =
    std::filesystem::path(TORIX5_SOURCE_DIR) / "examples" / "copy" / "copy.mm";

// MM image of a program for it that prints "HI" CR LF on the line printer and
// then halts (213 steps), or, with `loopForever`, jumps to itself for ever.
inline std::string printerProgram(bool loopForever) {
    std::string text =
        "MM\r\n"
        "0000  7100\r\n0001  0010\r\n"   // LDI R1,#0010
        "0002  5400\r\n0003  0000\r\n"   // LD R0,0(R1)
        "0004  D200\r\n0005  000C\r\n"   // JZ 000C
        "0006  E400\r\n"                 // OUT R0
        "0007  8100\r\n0008  0001\r\n"   // ADD R1,#1
        "0009  D000\r\n000A  0002\r\n";  // JMP 0002
    text += loopForever ? "000C  D000\r\n000D  000C\r\n"   // JMP 000C
                        : "000C  F000\r\n";                 // HALT
    text += "0010  0048\r\n0011  0049\r\n0012  000D\r\n0013  000A\r\n0014  0000\r\n";
    return text;
}
inline const std::string printedText = "HI\r\n";

// Writes isa.cm and hi.mm (the printer program) into the working directory.
inline void writePrinterFiles(bool loopForever = false) {
    std::filesystem::copy_file(isaImage, "isa.cm", std::filesystem::copy_options::overwrite_existing);
    writeFile("hi.mm", printerProgram(loopForever));
}
// Console lines that load both, and that then run the program from CMAR 000.
inline const std::string loadPrinter = "L\nisa.cm\nY\nL\nhi.mm\nY\n";
inline const std::string loadAndRunPrinter = loadPrinter + "R\n0\n5000\n";

inline size_t countOf(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

inline const std::string ioError = "\nERROR 17 I/O ERROR !\n\n";

}  // namespace robustness
