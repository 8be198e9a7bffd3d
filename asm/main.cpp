// torix5-asm: assembles a microprogram or main-memory source into a load file,
// or disassembles a load file back into source.
//
//   torix5-asm SOURCE -o LOADFILE [-l LISTING]  assemble (and list)
//   torix5-asm -d LOADFILE [-o FILE]            disassemble (to standard output without -o)

#include <iostream>
#include <string>
#include <vector>

#include "asm/command_line.h"

int main(int argc, char** argv) {
    return runAssemblerCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
