#include "console/line_editor.h"

#include <dirent.h>
#include <fcntl.h>
#include <histedit.h>
#include <langinfo.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_io.h"

namespace {

EditLine* editor = nullptr;
History* typedLines = nullptr;
std::string historyPath;          // empty: the history is not kept in a file
constexpr int historySize = 500;  // lines kept, in memory and in the file
std::string promptText;           // what the editor shows before the line

char* promptOf(EditLine*) { return promptText.data(); }

// ---- keys ---------------------------------------------------------------
// The editor reads its keys here. Three signals are caught while a line is
// read, and unblocked only inside ppoll, so that none is lost between the
// test and the wait: a keyboard interrupt (Ctrl-C, SIGINT) arrives as the key
// Ctrl-C, which clears the line; a stop from the keyboard (Ctrl-Z, SIGTSTP)
// gives the terminal back in its usual mode, stops the program and, when it is
// continued, takes the terminal again and shows the line anew; a change of
// the window's size (SIGWINCH) is passed to the editor.
volatile sig_atomic_t interruptTyped = 0;
volatile sig_atomic_t stopTyped = 0;
volatile sig_atomic_t windowResized = 0;
void onInterrupt(int) { interruptTyped = 1; }
void onStop(int) { stopTyped = 1; }
void onResize(int) { windowResized = 1; }

constexpr int caughtSignals[] = {SIGINT, SIGTSTP, SIGWINCH};
constexpr void (*const caughtHandlers[])(int) = {onInterrupt, onStop, onResize};
struct sigaction actionsBefore[3];
bool signalCaught[3];

void catchSignals() {
    interruptTyped = 0;
    stopTyped = 0;
    windowResized = 0;
    for (int i = 0; i < 3; ++i) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = caughtHandlers[i];
        sigemptyset(&action.sa_mask);
        signalCaught[i] = sigaction(caughtSignals[i], &action, &actionsBefore[i]) == 0;
        // A program started with a signal ignored keeps ignoring it.
        if (signalCaught[i] && actionsBefore[i].sa_handler == SIG_IGN) {
            sigaction(caughtSignals[i], &actionsBefore[i], nullptr);
            signalCaught[i] = false;
        }
    }
}

void releaseSignals() {
    for (int i = 0; i < 3; ++i) {
        if (signalCaught[i]) sigaction(caughtSignals[i], &actionsBefore[i], nullptr);
        signalCaught[i] = false;
    }
}

void stopTheProgram(EditLine* el) {
    el_set(el, EL_PREP_TERM, 0);
    struct sigaction stopNow;
    struct sigaction caught;
    std::memset(&stopNow, 0, sizeof stopNow);
    stopNow.sa_handler = SIG_DFL;
    sigemptyset(&stopNow.sa_mask);
    sigaction(SIGTSTP, &stopNow, &caught);
    ::raise(SIGTSTP);   // returns when the program is continued
    sigaction(SIGTSTP, &caught, nullptr);
    el_set(el, EL_PREP_TERM, 1);
    el_set(el, EL_REFRESH);
}

constexpr wchar_t interruptKey = 3;   // Ctrl-C

// One character of the input in the locale's encoding: 1, or 0 at the end of
// the input, or -1 when it cannot be read.
int readKey(EditLine* el, wchar_t* key) {
    char bytes[MB_LEN_MAX];
    size_t count = 0;
    sigset_t waited;
    sigset_t before;
    sigemptyset(&waited);
    for (int signal : caughtSignals) sigaddset(&waited, signal);
    for (;;) {
        pthread_sigmask(SIG_BLOCK, &waited, &before);
        if (interruptTyped == 0 && stopTyped == 0 && windowResized == 0) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            (void)ppoll(&input, 1, nullptr, &before);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (interruptTyped != 0) {
            interruptTyped = 0;
            *key = interruptKey;
            return 1;
        }
        if (stopTyped != 0) {
            stopTyped = 0;
            stopTheProgram(el);
            continue;
        }
        if (windowResized != 0) {
            windowResized = 0;
            el_resize(el);
            continue;
        }
        ssize_t n = ::read(STDIN_FILENO, bytes + count, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            *key = 0;
            return n == 0 ? 0 : -1;
        }
        ++count;
        mbstate_t state{};
        wchar_t character;
        size_t length = std::mbrtowc(&character, bytes, count, &state);
        if (length == size_t(-2) && count < sizeof bytes) continue;   // more bytes to come
        if (length == size_t(-1) || length == size_t(-2)) {
            count = 0;   // no character of the locale: dropped
            continue;
        }
        *key = character;
        return 1;
    }
}

// Ctrl-C: the line typed so far is dropped and the prompt stands alone again.
unsigned char clearLine(EditLine* el, int) {
    const LineInfoW* line = el_wline(el);
    const int length = int(line->lastchar - line->buffer);
    el_cursor(el, length);
    el_deletestr(el, length);
    return CC_REFRESH;
}

// Ctrl-D: on an empty line the end of the input; otherwise it deletes the
// character under the cursor.
unsigned char endOrDelete(EditLine* el, int) {
    const LineInfoW* line = el_wline(el);
    if (line->lastchar == line->buffer) return CC_EOF;
    if (line->cursor == line->lastchar) return CC_ERROR;
    el_cursor(el, 1);
    el_deletestr(el, 1);
    return CC_REFRESH;
}

// ---- file names -----------------------------------------------------------
bool isFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void writeTerminal(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(size_t(n));
    }
}

// Tab at a file-name prompt: the text before the cursor is the start of a
// path. The names of its folder that begin with it are looked up: one name
// is completed (a folder with "/" after it); several are completed as far as
// they agree, and when that adds nothing they are listed under the line.
// At any other prompt Tab is typed as itself, as before.
unsigned char completeFileName(EditLine* el, int) {
    if (!consoleAsksFileName) {
        el_insertstr(el, "\t");
        return CC_REFRESH;
    }
    const LineInfo* line = el_line(el);
    const std::string typed(line->buffer, line->cursor);
    const size_t slash = typed.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    const std::string start = typed.substr(folder.size());
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return CC_ERROR;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name.compare(0, start.size(), start) != 0) continue;
        if (name[0] == '.' && (start.empty() || start[0] != '.')) continue;   // hidden unless asked for
        if (isFolder(folder + name)) name += '/';
        names.push_back(name);
    }
    ::closedir(dir);
    if (names.empty()) return CC_ERROR;
    std::sort(names.begin(), names.end());
    std::string common = names.front();
    for (const std::string& name : names) {
        size_t agree = 0;
        while (agree < common.size() && agree < name.size() && common[agree] == name[agree]) ++agree;
        common.resize(agree);
    }
    if (common.size() > start.size()) {
        el_insertstr(el, common.c_str() + start.size());
        return CC_REFRESH;
    }
    if (names.size() == 1) return CC_NORM;   // complete already
    std::string list = "\n";
    for (const std::string& name : names) list += name + "  ";
    list.back() = '\n';
    writeTerminal(list);
    return CC_REDISPLAY;
}

// ---- history --------------------------------------------------------------
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

void openHistory() {
    HistEvent event;
    typedLines = history_init();
    if (typedLines == nullptr) return;
    history(typedLines, &event, H_SETSIZE, historySize);
    history(typedLines, &event, H_SETUNIQUE, 1);
    el_set(editor, EL_HIST, history, typedLines);
    const std::string home = homeFolder();
    if (home.empty()) return;
    historyPath = home + "/.torix5_history";
    history(typedLines, &event, H_LOAD, historyPath.c_str());
}

// Writes the history file after every line, so that it holds the session
// however the program ends. It is created readable by its owner alone (it
// holds what the operator typed); where it cannot be written, it is not.
void saveHistory() {
    if (historyPath.empty()) return;
    int file = ::open(historyPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return;
    ::close(file);
    HistEvent event;
    history(typedLines, &event, H_SAVE, historyPath.c_str());
}

void rememberLine(const std::string& line) {
    if (typedLines == nullptr || line.find_first_not_of(" \t") == std::string::npos) return;
    HistEvent event;
    history(typedLines, &event, H_ENTER, line.c_str());
    saveHistory();
}

// ---- reading a line -------------------------------------------------------
bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; });
}

bool readEditedLine(std::string_view prompt, std::string& line) {
    // The dialogs' prompts are plain text. One that holds a control character
    // is written as it is, and the editor starts its line behind it.
    if (hasControlCharacter(prompt)) {
        writeTerminal(prompt);
        promptText.clear();
    } else {
        promptText.assign(prompt);
    }
    catchSignals();
    int count = 0;
    const char* text = el_gets(editor, &count);
    releaseSignals();
    if (text == nullptr || count <= 0) return false;
    line.assign(text, size_t(count));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    rememberLine(line);
    return true;
}

}  // namespace

void terminalAttach() {
    const bool inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    const bool outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    if (!outputIsTerminal) return;
    // The terminal's character encoding, as its locale gives it.
    std::setlocale(LC_CTYPE, "");
    consoleTerminalIsUtf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (!inputIsTerminal || editor != nullptr) return;

    editor = el_init("torix5", stdin, stdout, stderr);
    if (editor == nullptr) return;   // lines are then read as from a file
    el_set(editor, EL_EDITOR, "emacs");
    el_set(editor, EL_SIGNAL, 0);
    el_set(editor, EL_PROMPT, promptOf);
    el_set(editor, EL_GETCFN, readKey);
    el_set(editor, EL_ADDFN, "torix5-clear-line", "Drop the line typed so far", clearLine);
    el_set(editor, EL_ADDFN, "torix5-end-or-delete", "End of input on an empty line, else delete", endOrDelete);
    el_set(editor, EL_ADDFN, "torix5-complete", "Complete a file name", completeFileName);
    el_set(editor, EL_BIND, "^C", "torix5-clear-line", nullptr);
    el_set(editor, EL_BIND, "^D", "torix5-end-or-delete", nullptr);
    el_set(editor, EL_BIND, "^I", "torix5-complete", nullptr);
    // As in the shells: Ctrl-W deletes the word before the cursor, Ctrl-U
    // everything before the cursor.
    el_set(editor, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
    el_set(editor, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
    openHistory();
    consoleTerminalReadLine = readEditedLine;
}
