// The web page's face of the console (built into the page's module only).
#pragma once

#include <string>

// Lets the page's pending events in (a Stop or Ctrl-C, an uploaded file,
// a key typed ahead) and comes back when they are handled. The run loops
// call it a few times a second, where a terminal run shows its counter.
void webYield();

// The next console line from the page's terminal, without its line end;
// false at the end of input. Suspends the program until the line comes.
bool webReadLine(std::string& line);
