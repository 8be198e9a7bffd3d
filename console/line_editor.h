// Terminal comfort for an operator at a terminal, through libedit: editing
// within the line, a history of the lines typed (kept across sessions in
// ~/.torix5_history) and Tab completion of file names at the prompts that ask
// for one. Only the program links it; the console core works without it.
#pragma once

// Looks at standard input and output. When both are a terminal, every console
// line is read through the line editor from now on; otherwise reading stays
// as it is. When standard output is a terminal, notes whether its locale is
// UTF-8 (the menu then writes its dots in that form).
void terminalAttach();
