// The web page's face of the console (built into the page's module only).
#pragma once

// Lets the page's pending events in (a Stop or Ctrl-C, an uploaded file,
// a key typed ahead) and comes back when they are handled. The run loops
// call it a few times a second, where a terminal run shows its counter.
void webYield();
