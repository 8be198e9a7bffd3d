// The console's two ways out to the host it runs in. Each program defines
// them once, in the file of its face, and the linker joins them to the core:
//   console/stdio_host.cpp   the terminal program, its tests and the node
//                            runner: standard input and output
//   web/web_console.cpp      the web page: the page's terminal, through the
//                            worker that runs the program
// The core calls them directly (never through a pointer), so that the page
// can suspend the program inside them and resume it where it stopped.
#pragma once

#include <string>

// Reads the next console line from the host's input, without its line end
// (the LF; a CR before it is left to the caller). False, with nothing read,
// when the input is exhausted.
bool hostReadLine(std::string& line);

// Lets the host in while the machine runs: the run loops return to their
// caller a few dozen times a second, and the caller calls this between two
// stretches of steps. The page handles its pending events here (a Stop or
// Ctrl-C raises the run's interrupt, an uploaded file lands in the folder);
// the programs on standard input and output have nothing to do, a keyboard
// interrupt reaches them as a signal.
void hostLetIn();
