/*
 * Runs the console's menu-like dialogs. menuDialog loops: it writes the prompt, reads one echoed
 * answer letter, then ends, runs the matching choice or writes the help text.
 * setResetDisplayDialog builds the three S)et, R)eset, D)isplay choices on its own stack and
 * passes them in, so the array lives only as long as the call.
 */
#include "console/menu_dialog.h"

#include <iterator>

#include "console/console_io.h"

namespace {

constexpr const char* setResetDisplayHelp = "Please key in S)et, R)eset, D)isplay or \".\"(end)";

// Linear search; the first entry with that exact letter wins, and null means the answer is
// unknown.
const MenuChoice* findChoice(const MenuChoice* choices, size_t count, char letter) {
    for (size_t i = 0; i < count; ++i) {
        if (choices[i].letter == letter) return &choices[i];
    }
    return nullptr;
}

}  // namespace

void menuDialog(const char* prompt, const MenuChoice* choices, size_t count, const char* help,
                MenuHelpLine helpLine) {
    for (;;) {
        consoleWrite(prompt);
        const char answer = readEchoedAnswer();
        if (answer == '.' || answer == carriageReturn) {
            consoleEndLine();
            return;
        }
        if (const MenuChoice* choice = findChoice(choices, count, answer)) {
            consoleWrite(choice->rest);
            consoleEndLine();
            // The sub-command runs only after its word and line end are written, so its own
            // prompts start on a fresh line.
            choice->run();
        } else {
            if (helpLine == MenuHelpLine::OwnLine) consoleEndLine();
            consoleWrite(help);
            consoleEndLine();
        }
    }
}

void setResetDisplayDialog(const char* prompt, const SetResetDisplay& actions, MenuHelpLine helpLine) {
    const MenuChoice choices[] = {
        {'S', "ET", actions.set},
        {'R', "ESET", actions.reset},
        {'D', "ISPLAY", actions.display},
    };
    menuDialog(prompt, choices, std::size(choices), setResetDisplayHelp, helpLine);
}
