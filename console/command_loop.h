// Start-up, the ">>" command loop with its dispatch table, and shut-down.
#pragma once

void commandLoop();
void showMenu();
void showCommandHelp();
