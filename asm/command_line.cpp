/*
 * Parses the assembler's command line, checks how the options combine, then either assembles a
 * source into a load file (with an optional listing) or disassembles a load file back into source.
 * Control goes from the argument scan to the cross-option checks, then one read of the input, then
 * assembleSource with formatLoadFile and formatListing, or readLoadFile with disassembleImage or
 * disassembleProgram, and last writeWholeFile for each output. Status 2 comes only from
 * usageError, status 1 from any failure after the options are accepted. All option checks run
 * before the input is read, so a command-line mistake writes no file.
 */
#include "asm/command_line.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "asm/assembler.h"
#include "asm/disassembler.h"
#include "asm/listing.h"
#include "asm/load_file.h"

namespace {

#ifndef TORIX5_VERSION
// A build can define this macro on the compiler command line; without it, --version reports
// "unknown".
#define TORIX5_VERSION "unknown"
#endif

const char* const usageText =
    "usage: torix5-asm SOURCE -o LOADFILE [-l LISTING]\n"
    "       torix5-asm -d LOADFILE [--isa MICROSOURCE] [-o FILE]\n";

const char* const helpText =
    "\n"
    "Assemble a TORIX-5 microprogram (.cm source) or main-memory image (.mm source)\n"
    "into a load file for the simulator's L command, or disassemble a load file\n"
    "back into source.\n"
    "\n"
    "Options:\n"
    "  -o FILE        the load file to write; when disassembling, the file for the\n"
    "                 source (standard output without -o)\n"
    "  -l LISTING     also write a listing: each source line beside its address\n"
    "                 and word, then the labels with their addresses\n"
    "  -d             disassemble LOADFILE instead of assembling\n"
    "      --isa MICROSOURCE\n"
    "                 with -d: write a main-memory image in the instructions that\n"
    "                 the microprogram source MICROSOURCE declares\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Errors go to standard error as FILE:LINE: PROBLEM, and no file is written.\n"
    "Exit status: 0 when all went well, 1 for errors in the input or a file that\n"
    "cannot be read or written, 2 for a mistake on the command line.\n"
    "Every item of the source language is listed in the manual page torix5-asm(1)\n"
    "(in the sources: man -l docs/torix5-asm.1).\n";

const char* const versionText =
    "torix5-asm (TORIX-5 simulator) " TORIX5_VERSION "\n";

// Writes the whole text, or nothing: a failed write removes the file.
bool writeWholeFile(const std::string& name, const std::string& bytes) {
    {
        // The inner scope destroys the stream before the removal below, so the file is closed by
        // the time it is deleted.
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(bytes.data(), std::streamsize(bytes.size()));
            // close flushes the buffered bytes, so testing the stream after close also catches a
            // failure in that last flush, such as a full disk.
            out.close();
            if (out) return true;
        }
    }
    // A removal error is ignored because the write has already failed and the caller reports that;
    // a file that was never created gives no error through the error_code overload.
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    return false;
}

// The usage text follows the problem so the user sees the accepted forms, and the status 2 marks a
// command-line mistake.
int usageError(std::ostream& err, const std::string& problem) {
    err << "torix5-asm: " << problem << "\n" << usageText;
    return 2;
}

// Any error, such as a path that does not exist yet, counts as two different files, so a new
// output name never stops the command.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

int runAssemblerCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::string input;
    std::string output;
    std::string listing;
    std::string isaSource;
    bool disassemble = false;
    const size_t argc = arguments.size();
    for (size_t i = 0; i < argc; ++i) {
        const std::string& argument = arguments[i];
        // Help and version answer at once wherever they stand, before any missing input or other
        // mistake later in the line is noticed.
        if (argument == "-h" || argument == "--help") {
            out << usageText << helpText;
            return 0;
        }
        if (argument == "--version") {
            out << versionText;
            return 0;
        }
        if (argument == "-d") {
            disassemble = true;
        } else if (argument == "-o") {
            // A file option takes the next argument whatever it looks like, so "-o -x" names a
            // file "-x"; giving an option twice is refused rather than letting the later one win.
            if (i + 1 >= argc) return usageError(err, "-o needs a file name");
            if (!output.empty()) return usageError(err, "only one -o may be given");
            output = arguments[++i];
        } else if (argument == "--isa") {
            if (i + 1 >= argc) return usageError(err, "--isa needs a file name");
            if (!isaSource.empty()) return usageError(err, "only one --isa may be given");
            isaSource = arguments[++i];
        } else if (argument == "-l") {
            if (i + 1 >= argc) return usageError(err, "-l needs a file name");
            if (!listing.empty()) return usageError(err, "only one -l may be given");
            listing = arguments[++i];
        } else if (argument.size() > 1 && argument.front() == '-') {
            return usageError(err, "unknown option '" + argument + "'");
        } else if (!input.empty()) {
            return usageError(err, "only one input file may be given");
        } else {
            input = argument;
        }
    }
    if (input.empty()) return usageError(err, "no input file");
    if (!disassemble && output.empty()) return usageError(err, "no output file (-o)");
    // Compared by file identity, not spelling, so "a.mm" and "./a.mm" are caught; a disassembly to
    // standard output has no output name and skips this test.
    if (!output.empty() && sameFile(input, output)) {
        return usageError(err, "the output file '" + output + "' is the input file");
    }
    if (!isaSource.empty() && !disassemble) return usageError(err, "--isa goes with -d only");
    if (!listing.empty()) {
        if (disassemble) return usageError(err, "-l goes with assembling only");
        if (sameFile(input, listing)) return usageError(err, "the listing file '" + listing + "' is the input file");
        // The string test catches the same name before either file exists, a case where sameFile
        // answers false.
        if (listing == output || sameFile(output, listing)) {
            return usageError(err, "the listing file '" + listing + "' is the output file");
        }
    }

    std::string bytes;
    // The input is read once: source text when assembling, the load file's text with -d.
    if (!readSourceFile(input, bytes)) {
        err << input << ": cannot read the file\n";
        return 1;
    }

    std::string result;
    std::string listingText;
    if (disassemble) {
        MemoryImage image;
        std::vector<std::string> errors;
        // Each collected error is printed on its own line and nothing is written.
        if (!readLoadFile(bytes, input, image, errors)) {
            for (const std::string& error : errors) err << error << "\n";
            return 1;
        }
        if (isaSource.empty()) {
            result = disassembleImage(image);
        } else {
            // --isa only decodes a main-memory image; a CM image is refused before the
            // microprogram source is even read.
            if (!image.isMM) {
                err << input << ": --isa goes with a main-memory image, and this is a CM image\n";
                return 1;
            }
            std::string isaBytes;
            if (!readSourceFile(isaSource, isaBytes)) {
                err << isaSource << ": cannot read the file\n";
                return 1;
            }
            // The microprogram is assembled in full only to obtain its declared instruction set;
            // its own errors are reported as the command's errors.
            AssemblyResult micro = assembleSource(isaBytes, isaSource);
            if (!micro.errors.empty()) {
                for (const std::string& error : micro.errors) err << error << "\n";
                return 1;
            }
            // The isMM test also rejects a main-memory source named by --isa, which would
            // otherwise carry the instruction set it is written in.
            if (micro.image.isMM || !micro.instructionSet) {
                err << isaSource << ": declares no instruction set (.instr)\n";
                return 1;
            }
            result = disassembleProgram(image, *micro.instructionSet, isaSource);
        }
        // Without -o the text goes to out, and a stream failure after flush turns into status 1
        // since nothing else would report it.
        if (output.empty()) {
            out << result;
            out.flush();
            return out ? 0 : 1;
        }
    } else {
        AssemblyResult assembly = assembleSource(bytes, input);
        if (!assembly.errors.empty()) {
            for (const std::string& error : assembly.errors) err << error << "\n";
            return 1;
        }
        result = formatLoadFile(assembly.image);
        // The listing is made from the source text and the assembly's placement records, only
        // after assembly succeeded.
        if (!listing.empty()) listingText = formatListing(bytes, assembly);
    }
    // A disassembly with -o reaches this write too. The load file is written before the listing,
    // so if the listing then cannot be written the load file remains and the status is 1.
    if (!writeWholeFile(output, result)) {
        err << output << ": cannot write the file\n";
        return 1;
    }
    if (!listing.empty() && !writeWholeFile(listing, listingText)) {
        err << listing << ": cannot write the file\n";
        return 1;
    }
    return 0;
}
