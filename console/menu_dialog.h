// The menu-like sub-command dialogs (D, T, and the S)et, R)eset, D)isplay
// dialogs of B, T A)ddress and T D)evice): a prompt, one echoed answer letter,
// the rest of the chosen word and its sub-command, until "." or an empty answer.
#pragma once

#include <cstddef>

// One sub-command of a menu dialog.
struct MenuChoice {
    char letter;        // the answer that picks it, upper case
    const char* rest;   // written after the echoed letter, completing the word
    void (*run)();
};

// Where the help line of an unknown answer stands.
enum class MenuHelpLine {
    AfterAnswer,   // right behind the echoed answer
    OwnLine,       // on a line of its own: the answer's line is ended first
};

// Writes `prompt` and reads an echoed answer, again and again. "." or an
// empty answer ends the line and the dialog; a letter of `choices` gets its
// rest and a line end, then its sub-command runs; any other answer gets
// `help` and a line end.
void menuDialog(const char* prompt, const MenuChoice* choices, size_t count, const char* help,
                MenuHelpLine helpLine);

// The sub-commands of a dialog of S)et, R)eset and D)isplay.
struct SetResetDisplay {
    void (*set)();
    void (*reset)();
    void (*display)();
};

// The menu dialog of the break points, the trace points and the trace items,
// which share their choices and their help text.
void setResetDisplayDialog(const char* prompt, const SetResetDisplay& actions, MenuHelpLine helpLine);
