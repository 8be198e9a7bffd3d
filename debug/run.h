// The R command: the run dialog and run loop shared with the trace run.
#pragma once

void runCommand();
