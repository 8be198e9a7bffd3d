// torix5-asm: assembles a microprogram or main-memory source into a load file,
// or disassembles a load file back into source.
//
//   torix5-asm SOURCE -o LOADFILE [-l LISTING]  assemble (and list)
//   torix5-asm -d LOADFILE [-o FILE]            disassemble (to standard output without -o)

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "asm/assembler.h"
#include "asm/disassembler.h"
#include "asm/listing.h"
#include "asm/load_file.h"

namespace {

#ifndef TORIX5_VERSION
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
    "The source syntax is described in torix5-asm(1).\n";

const char* const versionText =
    "torix5-asm (TORIX-5 simulator) " TORIX5_VERSION "\n";

// Writes the whole text, or nothing: a failed write removes the file.
bool writeWholeFile(const std::string& name, const std::string& bytes) {
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(bytes.data(), std::streamsize(bytes.size()));
            out.close();
            if (out) return true;
        }
    }
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    return false;
}

int usageError(const std::string& problem) {
    std::cerr << "torix5-asm: " << problem << "\n" << usageText;
    return 2;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input;
    std::string output;
    std::string listing;
    std::string isaSource;
    bool disassemble = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::cout << usageText << helpText;
            return 0;
        }
        if (argument == "--version") {
            std::cout << versionText;
            return 0;
        }
        if (argument == "-d") {
            disassemble = true;
        } else if (argument == "-o") {
            if (i + 1 >= argc) return usageError("-o needs a file name");
            if (!output.empty()) return usageError("only one -o may be given");
            output = argv[++i];
        } else if (argument == "--isa") {
            if (i + 1 >= argc) return usageError("--isa needs a file name");
            if (!isaSource.empty()) return usageError("only one --isa may be given");
            isaSource = argv[++i];
        } else if (argument == "-l") {
            if (i + 1 >= argc) return usageError("-l needs a file name");
            if (!listing.empty()) return usageError("only one -l may be given");
            listing = argv[++i];
        } else if (argument.size() > 1 && argument.front() == '-') {
            return usageError("unknown option '" + argument + "'");
        } else if (!input.empty()) {
            return usageError("only one input file may be given");
        } else {
            input = argument;
        }
    }
    if (input.empty()) return usageError("no input file");
    if (!disassemble && output.empty()) return usageError("no output file (-o)");
    if (!output.empty() && sameFile(input, output)) {
        return usageError("the output file '" + output + "' is the input file");
    }
    if (!isaSource.empty() && !disassemble) return usageError("--isa goes with -d only");
    if (!listing.empty()) {
        if (disassemble) return usageError("-l goes with assembling only");
        if (sameFile(input, listing)) return usageError("the listing file '" + listing + "' is the input file");
        if (listing == output || sameFile(output, listing)) {
            return usageError("the listing file '" + listing + "' is the output file");
        }
    }

    std::string bytes;
    if (!readSourceFile(input, bytes)) {
        std::cerr << input << ": cannot read the file\n";
        return 1;
    }

    std::string result;
    std::string listingText;
    if (disassemble) {
        MemoryImage image;
        std::vector<std::string> errors;
        if (!readLoadFile(bytes, input, image, errors)) {
            for (const std::string& error : errors) std::cerr << error << "\n";
            return 1;
        }
        if (isaSource.empty()) {
            result = disassembleImage(image);
        } else {
            if (!image.isMM) {
                std::cerr << input << ": --isa goes with a main-memory image, and this is a CM image\n";
                return 1;
            }
            std::string isaBytes;
            if (!readSourceFile(isaSource, isaBytes)) {
                std::cerr << isaSource << ": cannot read the file\n";
                return 1;
            }
            AssemblyResult micro = assembleSource(isaBytes, isaSource);
            if (!micro.errors.empty()) {
                for (const std::string& error : micro.errors) std::cerr << error << "\n";
                return 1;
            }
            if (micro.image.isMM || !micro.instructionSet) {
                std::cerr << isaSource << ": declares no instruction set (.instr)\n";
                return 1;
            }
            result = disassembleProgram(image, *micro.instructionSet, isaSource);
        }
        if (output.empty()) {
            std::cout << result;
            std::cout.flush();
            return std::cout ? 0 : 1;
        }
    } else {
        AssemblyResult assembly = assembleSource(bytes, input);
        if (!assembly.errors.empty()) {
            for (const std::string& error : assembly.errors) std::cerr << error << "\n";
            return 1;
        }
        result = formatLoadFile(assembly.image);
        if (!listing.empty()) listingText = formatListing(bytes, assembly);
    }
    if (!writeWholeFile(output, result)) {
        std::cerr << output << ": cannot write the file\n";
        return 1;
    }
    if (!listing.empty() && !writeWholeFile(listing, listingText)) {
        std::cerr << listing << ": cannot write the file\n";
        return 1;
    }
    return 0;
}
