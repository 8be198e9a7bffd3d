// The torix5-asm command: its options, the files it reads and writes and the
// messages it gives. The native program, the node runner and the page's
// worker all run this one function, so they answer alike, byte for byte.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs torix5-asm with `arguments` (the command line without the program's
// name): what the program writes to standard output goes to `out`, its
// messages to `err`. Gives the exit status: 0 when all went well, 1 for
// errors in the input or a file that cannot be read or written, 2 for a
// mistake on the command line.
int runAssemblerCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
